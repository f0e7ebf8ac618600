/*
 * Implements the chart pieces. chart_style holds the shared font and text helpers. CChartView
 * paints bar category labels and a pie legend over the chart in drawForeground and keeps a tool
 * tip shown. CValueAxisStrip draws the value axis ticks and title in a separate widget by mapping
 * chart scene points into its own coordinates. LayOutLegend runs on SetLegend and on every resize,
 * and both painting and tool tips read its m_legendRects and m_legendLines. Category labels need
 * LabelRoom below the plot, which the chart's bottom margin has to leave.
 */
#include "ui/chart_parts.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPieSeries>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/dialog_units.h"

namespace chart_style {

QFont ChartFont(int points, bool bold) {
  // Starts from the dialog font so only the size and weight differ from the dialogs.
  QFont font = DialogFont();
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

QString Elided(const QString& text, int length) {
  // The result has at most `length` characters. With length 32, a 40-character text becomes its
  // first 31 characters plus one ellipsis; a text of exactly 32 stays whole.
  return text.size() > length ? text.left(length - 1) + QChar(0x2026) : text;
}

// Six significant digits: 0.5 gives "0.5", while 1234567 gives "1.23457e+06".
QString ValueText(double value) { return QString::number(value, 'g', 6); }

}  // namespace chart_style

using chart_style::kTipDisplayMs;

// --- chart view ---

void CChartView::SetCategoryLabels(QAbstractSeries* series, QStringList labels, QString title, bool upright) {
  // Only stores the values, so the labels appear at the next paint. The series is not owned.
  m_series = series;
  m_labels = std::move(labels);
  m_title = std::move(title);
  m_upright = upright;
}

// Labels laid across need one line of height. Upright labels need the longest label's advance,
// because rotated text turns its width into height. With kGap 3, tallest 10 and a title 9 high: 3
// + 10 + 3 + 9 + 3 = 28, or 16 without a title.
int CChartView::LabelRoom() const {
  const QFontMetrics label(LabelFont());
  const QFontMetrics title(TitleFont());
  int tallest = label.height();
  if (m_upright)
    for (const QString& text : m_labels) tallest = std::max(tallest, label.horizontalAdvance(text));
  return kGap + tallest + (m_title.isEmpty() ? 0 : kGap + title.height()) + kGap;
}

void CChartView::ShowTip(bool on, const QString& text) {
  // The text is kept while on so viewportEvent can show it again when the scene's own tool-tip
  // event arrives. It is cleared when off so legend tips take over again.
  m_tip = on ? text : QString();
  if (on)
    QToolTip::showText(QCursor::pos(), text, viewport(), QRect(), kTipDisplayMs);
  else
    QToolTip::hideText();
}

void CChartView::SetLegend(QPieSeries* pie, std::vector<SLegendEntry> entries) {
  // The layout is done at once so the lines and rectangles are ready before the paint that update
  // requests.
  m_pie = pie;
  m_legend = std::move(entries);
  LayOutLegend();
  viewport()->update();
}

QStringList CChartView::LegendLines() const { return m_legendLines; }

int CChartView::LegendHeightNeeded() const {
  // n lines at the plain text height, not the taller layout line, plus one gap above and one
  // below. Five entries 12 high give 66.
  return static_cast<int>(m_legend.size()) * QFontMetrics(LabelFont()).height() + 2 * kGap;
}

void CChartView::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  LayOutLegend();
}

void CChartView::LayOutLegend() {
  // Clearing first means a view with no pie or no entries draws no legend and offers no legend
  // tips. marker is the side of the colour square, one pixel less than the ascent.
  m_legendRects.clear();
  m_legendLines.clear();
  if (m_pie == nullptr || m_legend.empty()) return;
  const QFontMetrics metrics(LabelFont());
  const int n = static_cast<int>(m_legend.size());
  const int marker = metrics.ascent() - 1;
  int widest = 0;
  for (const SLegendEntry& entry : m_legend)
    widest = std::max(widest, metrics.horizontalAdvance(entry.name + QLatin1Char(' ') + entry.share));
  // The legend takes what its longest line needs, at most a little more
  // than half the width; the pie the room left of it.
  const int w = width();
  const int h = height();
  const int legendWidth = std::min(marker + kGap + widest + 4, static_cast<int>(w * 0.55));
  const int left = std::max(w - legendWidth - 2 * kGap, 0);
  // A line a little taller than the text where there is room, no more than
  // the text where there is not.
  int line = metrics.height() + 3;
  // Example: height 100, ten lines, text 12 high. 10 * 15 = 150 exceeds 94, so line becomes
  // max(12, 9) = 12, and top is clamped to kGap.
  if (n * line > h - 2 * kGap) line = std::max(metrics.height(), (h - 2 * kGap) / n);
  const int top = std::max(kGap, (h - n * line) / 2);
  for (int i = 0; i < n; ++i) {
    const SLegendEntry& entry = m_legend[static_cast<size_t>(i)];
    m_legendRects.emplace_back(left, top + i * line, legendWidth, line);
    // The share stays whole; the name gives way.
    const int room = legendWidth - marker - kGap - metrics.horizontalAdvance(QLatin1Char(' ') + entry.share);
    m_legendLines << metrics.elidedText(entry.name, Qt::ElideRight, std::max(room, 0)) + QLatin1Char(' ') + entry.share;
  }
  // The pie, centred in the room left of the legend, with space around it
  // for the slice that moves out under the pointer.
  const double plotSide = std::max(std::min(w, h) - 4.0, 1.0);
  const double room = std::max(left - 2.0 * kGap, 1.0);
  const double side = std::min(room, h - 4.0);
  m_pie->setHorizontalPosition(std::clamp((kGap + room / 2.0) / std::max(w, 1), 0.0, 1.0));
  m_pie->setPieSize(std::clamp(side * 0.8 / plotSide, 0.05, 0.9));
}

bool CChartView::viewportEvent(QEvent* event) {
  // A tip held by ShowTip comes first. Otherwise the legend line under the pointer shows its full
  // tip, with the line's rectangle as the area so the tip hides when the pointer leaves. Returning
  // true stops the default handling; other events and misses go to the base class.
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (!m_tip.isEmpty()) {
      QToolTip::showText(help->globalPos(), m_tip, viewport(), QRect(), kTipDisplayMs);
      return true;
    }
    // A legend line names its slice in full.
    for (size_t i = 0; i < m_legendRects.size(); ++i)
      if (m_legendRects[i].contains(help->pos())) {
        QToolTip::showText(help->globalPos(), m_legend[i].tip, viewport(), m_legendRects[i].toRect(), kTipDisplayMs);
        return true;
      }
  }
  return QChartView::viewportEvent(event);
}

void CChartView::drawForeground(QPainter* painter, const QRectF& rect) {
  // The base class draws first so the labels and legend lie on top. save and restore leave the
  // painter as the rest of the paint expects.
  QChartView::drawForeground(painter, rect);
  painter->save();
  if (m_series != nullptr) DrawCategoryLabels(*painter);
  if (m_pie != nullptr) DrawLegend(*painter);
  painter->restore();
}

void CChartView::DrawCategoryLabels(QPainter& painter) {
  const QRectF plot = chart()->plotArea();
  const QFontMetrics metrics(LabelFont());
  painter.setPen(QColor(64, 64, 64));
  painter.setFont(LabelFont());
  int tallest = metrics.height();
  for (int i = 0; i < m_labels.size(); ++i) {
    const QString& text = m_labels[i];
    if (text.isEmpty()) continue;
    // x comes from mapping category index i at value 0 onto the series, so each label follows its
    // bar. An empty label is skipped but still keeps its index.
    const double x = chart()->mapToPosition(QPointF(i, 0), m_series).x();
    const int width = metrics.horizontalAdvance(text);
    if (m_upright) {
      tallest = std::max(tallest, width);
      painter.save();
      // The painter moves to the foot of the rotated text and turns by -90 degrees, so the text
      // reads upward and ends kGap below the plot. Adding half the ascent centres the glyphs on x.
      painter.translate(x + metrics.ascent() / 2.0 - 1.0, plot.bottom() + kGap + width);
      painter.rotate(-90);
      painter.drawText(QPointF(0, 0), text);
      painter.restore();
    } else {
      painter.drawText(QPointF(x - width / 2.0, plot.bottom() + kGap + metrics.ascent()), text);
    }
  }
  if (m_title.isEmpty()) return;
  painter.setFont(TitleFont());
  const QFontMetrics title(TitleFont());
  // tallest is measured as in LabelRoom, so the title sits below the longest upright label.
  const double y = plot.bottom() + kGap + tallest + kGap + title.ascent();
  // Centred under the part of the plot that the scroll area shows.
  double left = plot.left();
  double right = plot.right();
  if (const QWidget* window = parentWidget()) {
    // When the scroll area has moved the view, pos().x() is negative. With an offset of -100 and a
    // window 300 wide, the visible span runs from 100 to 400 in view coordinates, and the title is
    // centred on where that span meets the plot.
    left = std::max(left, static_cast<double>(-pos().x()));
    right = std::min(right, static_cast<double>(-pos().x() + window->width()));
  }
  painter.drawText(QPointF((left + right) / 2.0 - title.horizontalAdvance(m_title) / 2.0, y), m_title);
}

void CChartView::DrawLegend(QPainter& painter) {
  const QFontMetrics metrics(LabelFont());
  const int marker = metrics.ascent() - 1;
  painter.setFont(LabelFont());
  for (size_t i = 0; i < m_legendRects.size(); ++i) {
    const QRectF& line = m_legendRects[i];
    const double middle = line.center().y();
    painter.fillRect(QRectF(line.left(), middle - marker / 2.0, marker, marker), m_legend[i].color);
    painter.setPen(QColor(64, 64, 64));
    // The baseline is placed so the text's ascent and descent are centred on the middle of the
    // line, beside the colour square.
    painter.drawText(QPointF(line.left() + marker + kGap, middle + (metrics.ascent() - metrics.descent()) / 2.0),
                     m_legendLines[static_cast<qsizetype>(i)]);
  }
}

// --- value axis strip ---

CValueAxisStrip::CValueAxisStrip(QWidget* parent, QChartView& view) : QWidget(parent), m_view(view) {
  // The strip fills itself white behind the tick labels.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

void CValueAxisStrip::SetAxis(QValueAxis* axis, QAbstractSeries* series, const QString& title) {
  m_axis = axis;
  m_series = series;
  m_title = title;
  // A null axis hides the strip. m_axis is a QPointer, so it turns null if the axis is deleted,
  // which paintEvent and Ticks check.
  if (axis == nullptr) {
    hide();
    return;
  }
  // Wide enough for the longest tick label and two lines of title.
  const QFontMetrics bold(TitleFont());
  // The upright title's two lines run across the strip. With a bold height of 9 and a widest tick
  // of 30: 3 + 18 + 3 + 30 + 3 = 57.
  setFixedWidth(kGap + (m_title.isEmpty() ? 0 : 2 * bold.height() + kGap) + WidestLabel() + kGap);
  show();
  update();
}

int CValueAxisStrip::WidestLabel() const {
  const QFontMetrics label(LabelFont());
  int widest = 0;
  for (const double value : Ticks()) widest = std::max(widest, label.horizontalAdvance(TickText(value)));
  return widest;
}

void CValueAxisStrip::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (m_axis == nullptr || m_series == nullptr) return;
  QPainter painter(this);
  painter.setPen(QColor(64, 64, 64));
  painter.setFont(LabelFont());
  const QFontMetrics metrics(LabelFont());
  // The strip and the view sit in different parents, so a scene point is mapped into the view and
  // then through the top-level window into strip coordinates. This lines the ticks up with the
  // chart's grid lines wherever the view is placed.
  const auto toStrip = [&](QPointF scene) {
    const QPoint inView = m_view.mapFromScene(scene);
    return mapFrom(window(), m_view.viewport()->mapTo(window(), inView));
  };
  const QRectF plot = m_view.chart()->plotArea();
  for (const double value : Ticks()) {
    const QPointF scene = m_view.chart()->mapToPosition(QPointF(0, value), m_series);
    const int y = toStrip(scene).y();
    const QString text = TickText(value);
    // Each label is right-aligned to kGap from the edge and roughly centred on its grid line.
    painter.drawText(QPointF(width() - kGap - metrics.horizontalAdvance(text), y + metrics.ascent() / 2.0 - 1), text);
  }
  if (m_title.isEmpty()) return;
  const int top = toStrip(plot.topLeft()).y();
  const int bottom = toStrip(plot.bottomLeft()).y();
  painter.setFont(TitleFont());
  const QFontMetrics bold(TitleFont());
  painter.save();
  // After the rotation the rectangle runs up from the plot's bottom for the plot's height, at
  // least 40. Its depth is two title lines, so word wrap can break a long title into two.
  painter.translate(kGap, bottom);
  painter.rotate(-90);
  // Upright: x runs up the plot, y across the strip.
  painter.drawText(QRectF(0, 0, std::max(bottom - top, 40), 2 * bold.height()), Qt::AlignCenter | Qt::TextWordWrap,
                   m_title);
  painter.restore();
}

std::vector<double> CValueAxisStrip::Ticks() const {
  std::vector<double> ticks;
  if (m_axis == nullptr) return ticks;
  // At least two ticks, so the step never divides by zero. With min -1, max 1 and five ticks: -1,
  // -0.5, 0, 0.5, 1. A value within 1e-9 steps of zero becomes exactly 0 so rounding cannot print
  // a tiny nonzero number.
  const int count = std::max(m_axis->tickCount(), 2);
  const double step = (m_axis->max() - m_axis->min()) / (count - 1);
  for (int i = 0; i < count; ++i) {
    double value = m_axis->min() + step * i;
    if (std::abs(value) < step * 1e-9) value = 0.0;
    ticks.push_back(value);
  }
  return ticks;
}
