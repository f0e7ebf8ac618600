#pragma once

// The pieces CMSChart is made of: the chart view, which writes the category
// labels of bars and the legend of a pie itself, and the value axis strip
// beside the scroll area. Only ms_chart*.cpp include this.

#include <QChartView>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QValueAxis>
#include <vector>

class QAbstractSeries;
class QPieSeries;

namespace chart_style {

// Longer category labels are cut (whole in the tool tip).
constexpr int kMaxAxisLabel = 32;
// A tool tip stays this long while the pointer rests on its item.
constexpr int kTipDisplayMs = 10 * 60 * 1000;

QFont ChartFont(int points, bool bold = false);
QString Elided(const QString& text, int length = kMaxAxisLabel);
QString ValueText(double value);

}  // namespace chart_style

// One line of a pie's legend: the slice's colour, its name (shortened with
// an ellipsis when the line is too narrow), its share (always whole) and
// the tool tip that names it in full.
struct SLegendEntry {
  QColor color;
  QString name;
  QString share;
  QString tip;
};

// A chart view that writes the category labels and the category axis title
// of a bar chart itself, in the room the chart's bottom margin leaves. Qt
// Charts lays out upright category labels at the height of a cut one, which
// clips them and drops the axis title; drawing them here keeps every label
// whole. A pie's legend is written here too, in a column right of the pie:
// every line in view at any height the chart allows, long names shortened
// and whole in their tool tips.
class CChartView final : public QChartView {
 public:
  using QChartView::QChartView;

  // Labels of the categories 0..n-1 of `series`, upright or across.
  void SetCategoryLabels(QAbstractSeries* series, QStringList labels, QString title, bool upright);
  void ClearCategoryLabels() { SetCategoryLabels(nullptr, {}, {}, false); }
  const QStringList& Labels() const { return m_labels; }
  // The height the labels and the title need below the plot area.
  int LabelRoom() const;

  // The legend of `pie` (null: none); the pie takes the room left of it.
  void SetLegend(QPieSeries* pie, std::vector<SLegendEntry> entries);
  // The legend's lines as drawn (name shortened or not) and where.
  QStringList LegendLines() const;
  const std::vector<QRectF>& LegendRects() const { return m_legendRects; }
  // The height all legend lines need, and the width of the longest share.
  int LegendHeightNeeded() const;

  // The tool tip of the bar, point or slice under the pointer: shown on
  // entering it, hidden on leaving it, and kept in between (the scene's own
  // tool-tip event, which finds no tool tip on a bar, would hide it).
  void ShowTip(bool on, const QString& text);
  const QString& Tip() const { return m_tip; }

  static QFont LabelFont() { return chart_style::ChartFont(7); }
  static QFont TitleFont() { return chart_style::ChartFont(7, true); }

 protected:
  bool viewportEvent(QEvent* event) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOutLegend();
  void DrawCategoryLabels(QPainter& painter);
  void DrawLegend(QPainter& painter);

  static constexpr int kGap = 3;
  QAbstractSeries* m_series = nullptr;
  QStringList m_labels;
  QString m_title;
  bool m_upright = false;
  QString m_tip;
  QPieSeries* m_pie = nullptr;
  std::vector<SLegendEntry> m_legend;
  std::vector<QRectF> m_legendRects;  // one per entry, in view coordinates
  QStringList m_legendLines;
};

// The value axis of a bar or line chart, drawn beside the scroll area: its
// tick labels at the heights of the chart's grid lines and its title
// upright, on two lines when one would be longer than the plot is high.
class CValueAxisStrip final : public QWidget {
 public:
  CValueAxisStrip(QWidget* parent, QChartView& view);

  void SetAxis(QValueAxis* axis, QAbstractSeries* series, const QString& title);
  // The widest tick label.
  int WidestLabel() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QFont LabelFont() { return chart_style::ChartFont(7); }
  static QFont TitleFont() { return chart_style::ChartFont(7, true); }
  static QString TickText(double value) { return QString::number(value, 'g', 6); }
  std::vector<double> Ticks() const;

  static constexpr int kGap = 3;
  QChartView& m_view;
  QPointer<QValueAxis> m_axis;
  QAbstractSeries* m_series = nullptr;
  QString m_title;
};
