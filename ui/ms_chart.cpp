#include "ui/ms_chart.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLegendMarker>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "ui/dialog_units.h"
#ifdef SORTILO_HAVE_SVG
#include <QSvgGenerator>
#endif

namespace {

constexpr int kMaxAxisLabel = 32;      // longer category labels are cut (whole in the tool tip)
constexpr int kBarValueLabels = 12;    // bars carry their value up to this many
constexpr int kPieSlices = 9;          // the largest slices; the rest are gathered into one

// Slices next to each other must be told apart: a qualitative palette.
constexpr QRgb kPiePalette[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};

double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

QString Elided(const QString& text, int length = kMaxAxisLabel) {
  return text.size() > length ? text.left(length - 1) + QChar(0x2026) : text;
}

QString ValueText(double value) { return QString::number(value, 'g', 6); }

QFont ChartFont(int points, bool bold = false) {
  QFont font = DialogFont();
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// A value axis from `bottom` to at least `top` with a round step and about
// `intervals` to `intervals` + 2 intervals.
// Counts get whole steps.
void SetNiceRange(QValueAxis& axis, double bottom, double top, int intervals, bool whole) {
  if (!(top > bottom)) top = bottom + 1.0;
  const double raw = whole ? std::max((top - bottom) / intervals, 1.0) : (top - bottom) / intervals;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10.0 * magnitude;
  for (double factor : {1.0, 2.0, 2.5, 5.0})
    if (factor * magnitude >= raw && !(whole && std::floor(factor * magnitude) != factor * magnitude)) {
      step = factor * magnitude;
      break;
    }
  const double low = std::floor(bottom / step) * step;
  const double high = std::ceil(top / step - 1e-9) * step;
  axis.setRange(low, high);
  axis.setTickCount(static_cast<int>(std::lround((high - low) / step)) + 1);
}

bool AllWhole(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::floor(v) == v; });
}

// A tool tip stays this long while the pointer rests on its item.
constexpr int kTipDisplayMs = 10 * 60 * 1000;

}  // namespace

// A chart view that writes the category labels and the category axis title
// of a bar chart itself, in the room the chart's bottom margin leaves. Qt
// Charts lays out upright category labels at the height of a cut one, which
// clips them and drops the axis title; drawing them here keeps every label
// whole.
class CChartView final : public QChartView {
 public:
  using QChartView::QChartView;

  // Labels of the categories 0..n-1 of `series`, upright or across.
  void SetCategoryLabels(QAbstractSeries* series, QStringList labels, QString title, bool upright) {
    m_series = series;
    m_labels = std::move(labels);
    m_title = std::move(title);
    m_upright = upright;
  }
  void ClearCategoryLabels() { SetCategoryLabels(nullptr, {}, {}, false); }
  const QStringList& Labels() const { return m_labels; }

  // The tool tip of the bar, point or slice under the pointer: shown on
  // entering it, hidden on leaving it, and kept in between (the scene's own
  // tool-tip event, which finds no tool tip on a bar, would hide it).
  void ShowTip(bool on, const QString& text) {
    m_tip = on ? text : QString();
    if (on)
      QToolTip::showText(QCursor::pos(), text, viewport(), QRect(), kTipDisplayMs);
    else
      QToolTip::hideText();
  }
  const QString& Tip() const { return m_tip; }

  // The height the labels and the title need below the plot area.
  int LabelRoom() const {
    const QFontMetrics label(LabelFont());
    const QFontMetrics title(TitleFont());
    int tallest = label.height();
    if (m_upright)
      for (const QString& text : m_labels) tallest = std::max(tallest, label.horizontalAdvance(text));
    return kGap + tallest + (m_title.isEmpty() ? 0 : kGap + title.height()) + kGap;
  }

  static QFont LabelFont() { return ChartFont(7); }
  static QFont TitleFont() { return ChartFont(7, true); }

 protected:
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && !m_tip.isEmpty()) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), m_tip, viewport(), QRect(), kTipDisplayMs);
      return true;
    }
    return QChartView::viewportEvent(event);
  }
  void drawForeground(QPainter* painter, const QRectF& rect) override {
    QChartView::drawForeground(painter, rect);
    if (m_series == nullptr) return;
    const QRectF plot = chart()->plotArea();
    const QFontMetrics metrics(LabelFont());
    painter->save();
    painter->setPen(QColor(64, 64, 64));
    painter->setFont(LabelFont());
    int tallest = metrics.height();
    for (int i = 0; i < m_labels.size(); ++i) {
      const QString& text = m_labels[i];
      if (text.isEmpty()) continue;
      const double x = chart()->mapToPosition(QPointF(i, 0), m_series).x();
      const int width = metrics.horizontalAdvance(text);
      if (m_upright) {
        tallest = std::max(tallest, width);
        painter->save();
        painter->translate(x + metrics.ascent() / 2.0 - 1.0, plot.bottom() + kGap + width);
        painter->rotate(-90);
        painter->drawText(QPointF(0, 0), text);
        painter->restore();
      } else {
        painter->drawText(QPointF(x - width / 2.0, plot.bottom() + kGap + metrics.ascent()), text);
      }
    }
    if (!m_title.isEmpty()) {
      painter->setFont(TitleFont());
      const QFontMetrics title(TitleFont());
      const double y = plot.bottom() + kGap + tallest + kGap + title.ascent();
      // Centred under the part of the plot that the scroll area shows.
      double left = plot.left();
      double right = plot.right();
      if (const QWidget* window = parentWidget()) {
        left = std::max(left, static_cast<double>(-pos().x()));
        right = std::min(right, static_cast<double>(-pos().x() + window->width()));
      }
      painter->drawText(QPointF((left + right) / 2.0 - title.horizontalAdvance(m_title) / 2.0, y), m_title);
    }
    painter->restore();
  }

 private:
  static constexpr int kGap = 3;
  QAbstractSeries* m_series = nullptr;
  QStringList m_labels;
  QString m_title;
  bool m_upright = false;
  QString m_tip;
};

// The value axis of a bar or line chart, drawn beside the scroll area: its
// tick labels at the heights of the chart's grid lines and its title
// upright, on two lines when one would be longer than the plot is high.
class CValueAxisStrip final : public QWidget {
 public:
  CValueAxisStrip(QWidget* parent, QChartView& view) : QWidget(parent), m_view(view) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
  }

  void SetAxis(QValueAxis* axis, QAbstractSeries* series, const QString& title) {
    m_axis = axis;
    m_series = series;
    m_title = title;
    if (axis == nullptr) {
      hide();
      return;
    }
    // Wide enough for the longest tick label and two lines of title.
    const QFontMetrics label(LabelFont());
    const QFontMetrics bold(TitleFont());
    int widest = 0;
    for (const double value : Ticks()) widest = std::max(widest, label.horizontalAdvance(TickText(value)));
    setFixedWidth(kGap + (m_title.isEmpty() ? 0 : 2 * bold.height() + kGap) + widest + kGap);
    show();
    update();
  }

  // The widest tick label, and the width it is given.
  int WidestLabel() const {
    const QFontMetrics label(LabelFont());
    int widest = 0;
    for (const double value : Ticks()) widest = std::max(widest, label.horizontalAdvance(TickText(value)));
    return widest;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (m_axis == nullptr || m_series == nullptr) return;
    QPainter painter(this);
    painter.setPen(QColor(64, 64, 64));
    painter.setFont(LabelFont());
    const QFontMetrics metrics(LabelFont());
    const auto toStrip = [&](QPointF scene) {
      const QPoint inView = m_view.mapFromScene(scene);
      return mapFrom(window(), m_view.viewport()->mapTo(window(), inView));
    };
    const QRectF plot = m_view.chart()->plotArea();
    for (const double value : Ticks()) {
      const QPointF scene = m_view.chart()->mapToPosition(QPointF(0, value), m_series);
      const int y = toStrip(scene).y();
      const QString text = TickText(value);
      painter.drawText(QPointF(width() - kGap - metrics.horizontalAdvance(text), y + metrics.ascent() / 2.0 - 1), text);
    }
    if (m_title.isEmpty()) return;
    const int top = toStrip(plot.topLeft()).y();
    const int bottom = toStrip(plot.bottomLeft()).y();
    painter.setFont(TitleFont());
    const QFontMetrics bold(TitleFont());
    painter.save();
    painter.translate(kGap, bottom);
    painter.rotate(-90);
    // Upright: x runs up the plot, y across the strip.
    painter.drawText(QRectF(0, 0, std::max(bottom - top, 40), 2 * bold.height()),
                     Qt::AlignCenter | Qt::TextWordWrap, m_title);
    painter.restore();
  }

 private:
  static QFont LabelFont() { return ChartFont(7); }
  static QFont TitleFont() { return ChartFont(7, true); }
  static QString TickText(double value) { return QString::number(value, 'g', 6); }
  std::vector<double> Ticks() const {
    std::vector<double> ticks;
    if (m_axis == nullptr) return ticks;
    const int count = std::max(m_axis->tickCount(), 2);
    const double step = (m_axis->max() - m_axis->min()) / (count - 1);
    for (int i = 0; i < count; ++i) {
      double value = m_axis->min() + step * i;
      if (std::abs(value) < step * 1e-9) value = 0.0;
      ticks.push_back(value);
    }
    return ticks;
  }

  static constexpr int kGap = 3;
  QChartView& m_view;
  QPointer<QValueAxis> m_axis;
  QAbstractSeries* m_series = nullptr;
  QString m_title;
};

// --- data grid ---

void CMSChartDataGrid::SetColumnCount(int count) { m_chart.Resize(m_chart.m_rows, count); }
void CMSChartDataGrid::SetColumnLabelCount(int) { m_chart.Changed(); }
void CMSChartDataGrid::SetRowCount(int count) { m_chart.Resize(count, m_chart.m_columns); }

void CMSChartDataGrid::SetData(int row, int column, double value, int nullFlag) {
  m_chart.SetValue(row, column, nullFlag != 0 ? 0.0 : value);
}

void CMSChartDataGrid::SetColumnLabel(int column, int, const QString& text) {
  m_chart.SetLabel(m_chart.m_columnLabels, column, text);
}

void CMSChartDataGrid::SetRowLabel(int row, int, const QString& text) {
  m_chart.SetLabel(m_chart.m_rowLabels, row, text);
}

// --- chart ---

CMSChart::CMSChart(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The title stays above the plot when a wide chart scrolls sideways.
  m_title = new QLabel(this);
  m_title->setAlignment(Qt::AlignCenter);
  m_title->setFont(ChartFont(8, true));
  m_title->setAutoFillBackground(true);
  QPalette palette = m_title->palette();
  palette.setColor(QPalette::Window, Qt::white);
  m_title->setPalette(palette);
  m_title->setContentsMargins(0, 4, 0, 0);
  layout->addWidget(m_title);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  layout->addLayout(row);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_view = new CChartView(m_scroll);
  m_view->setRenderHint(QPainter::Antialiasing);
  m_view->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidget(m_view);
  // The category axis title follows the scrolled view.
  connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, m_view->viewport(),
          [this] { m_view->viewport()->update(); });
  m_strip = new CValueAxisStrip(this, *m_view);
  m_strip->hide();
  row->addWidget(m_strip);
  row->addWidget(m_scroll);
  QChart* chart = m_view->chart();
  connect(chart, &QChart::plotAreaChanged, m_strip, [this] { m_strip->update(); });
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->legend()->hide();
  m_view->setBackgroundBrush(Qt::white);
}

CMSChart::~CMSChart() = default;

void CMSChart::setChartTitle(const QString& title) {
  m_chartTitle = title;
  Changed();
}
void CMSChart::setCategoryAxisTitle(const QString& title) {
  m_categoryAxisTitle = title;
  Changed();
}
void CMSChart::setValueAxisTitle(const QString& title) {
  m_valueAxisTitle = title;
  Changed();
}

void CMSChart::SetColumn(int column) { m_column = column; }
void CMSChart::SetColumnCount(int count) { Resize(m_rows, count); }
void CMSChart::SetColumnLabel(const QString& text) { SetLabel(m_columnLabels, m_column, text); }
void CMSChart::SetColumnLabelCount(int) { Changed(); }
void CMSChart::SetColumnLabelIndex(int) { Changed(); }
void CMSChart::SetRow(int row) { m_row = row; }
void CMSChart::SetRowCount(int count) { Resize(count, m_columns); }
void CMSChart::SetRowLabel(const QString& text) { SetLabel(m_rowLabels, m_row, text); }
void CMSChart::SetRowLabelCount(int) { Changed(); }

void CMSChart::SetData(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);  // C locale, as the figures are written
  SetValue(m_row, m_column, ok ? value : 0.0);
}

double CMSChart::Value(int row, int column) const {
  if (row < 1 || row > m_rows || column < 1 || column > m_columns) return 0.0;
  return m_values[static_cast<size_t>(row - 1) * static_cast<size_t>(m_columns) + static_cast<size_t>(column - 1)];
}

QString CMSChart::ColumnLabel(int column) const {
  return column >= 1 && column <= static_cast<int>(m_columnLabels.size()) ? m_columnLabels[static_cast<size_t>(column - 1)]
                                                                            : QString();
}

QString CMSChart::RowLabel(int row) const {
  return row >= 1 && row <= static_cast<int>(m_rowLabels.size()) ? m_rowLabels[static_cast<size_t>(row - 1)] : QString();
}

std::vector<double> CMSChart::SeriesValues() const {
  std::vector<double> values;
  if (m_columns == 1 && m_rows > 1) {
    for (int row = 1; row <= m_rows; ++row) values.push_back(Value(row, 1));
  } else {
    // One row across the columns; further rows follow one after the other.
    for (int row = 1; row <= m_rows; ++row)
      for (int column = 1; column <= m_columns; ++column) values.push_back(Value(row, column));
  }
  return values;
}

std::vector<QString> CMSChart::SeriesLabels() const {
  std::vector<QString> labels;
  if (m_columns == 1 && m_rows > 1) {
    for (int row = 1; row <= m_rows; ++row) labels.push_back(RowLabel(row));
  } else {
    for (int row = 1; row <= m_rows; ++row)
      for (int column = 1; column <= m_columns; ++column) labels.push_back(ColumnLabel(column));
  }
  return labels;
}

void CMSChart::Resize(int rows, int columns) {
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  std::vector<double> values(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0.0);
  for (int row = 1; row <= std::min(rows, m_rows); ++row)
    for (int column = 1; column <= std::min(columns, m_columns); ++column)
      values[static_cast<size_t>(row - 1) * static_cast<size_t>(columns) + static_cast<size_t>(column - 1)] =
          Value(row, column);
  m_values = std::move(values);
  m_rows = rows;
  m_columns = columns;
  m_columnLabels.resize(static_cast<size_t>(columns));
  m_rowLabels.resize(static_cast<size_t>(rows));
  Changed();
}

void CMSChart::SetValue(int row, int column, double value) {
  if (row < 1 || row > m_rows || column < 1 || column > m_columns) return;
  m_values[static_cast<size_t>(row - 1) * static_cast<size_t>(m_columns) + static_cast<size_t>(column - 1)] = value;
  Changed();
}

void CMSChart::SetLabel(std::vector<QString>& labels, int index, const QString& text) {
  if (index < 1 || index > static_cast<int>(labels.size())) return;
  labels[static_cast<size_t>(index - 1)] = text;
  Changed();
}

void CMSChart::Changed() {
  m_dirty = true;
  if (m_rebuildQueued) return;
  m_rebuildQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_rebuildQueued = false;
        Rebuild();
      },
      Qt::QueuedConnection);
}

void CMSChart::showEvent(QShowEvent* event) {
  Rebuild();
  QWidget::showEvent(event);
}

void CMSChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_dirty = true;  // label rotation and scrolling depend on the width
  if (isVisible()) Rebuild();
}

CMSChart::Kind CMSChart::ChartKind() {
  Rebuild();
  return m_kind;
}

QChart* CMSChart::Chart() {
  Rebuild();
  return m_view->chart();
}

void CMSChart::Rebuild() {
  if (!m_dirty) return;
  m_dirty = false;
  QChart& chart = *m_view->chart();
  chart.removeAllSeries();
  for (QAbstractAxis* axis : chart.axes()) {
    chart.removeAxis(axis);
    axis->deleteLater();
  }
  chart.legend()->hide();
  m_title->setText(m_chartTitle);
  m_minimumPlotWidth = 0;
  m_view->ClearCategoryLabels();
  m_strip->SetAxis(nullptr, nullptr, {});
  chart.setMargins(QMargins(2, 2, 2, 2));

  std::vector<double> values = SeriesValues();
  for (double& value : values) value = Finite(value);
  const std::vector<QString> labels = SeriesLabels();
  if (values.empty())
    m_kind = Kind::Empty;
  else if (m_chartTitle.startsWith(QLatin1String("Udjeli")))
    m_kind = Kind::Pie;
  else if (values.size() > static_cast<size_t>(kLineThreshold))
    m_kind = Kind::Line;
  else
    m_kind = Kind::Bars;

  switch (m_kind) {
    case Kind::Pie:
      BuildPie(chart, values, labels);
      break;
    case Kind::Line:
      BuildLine(chart, values);
      break;
    case Kind::Bars:
      BuildBars(chart, values, labels);
      break;
    case Kind::Empty:
      break;
  }
  FitWidth();
}

int CMSChart::Intervals(int below) const {
  // Value labels need about two lines each; the plot is what the title,
  // the labels below and a scroll bar leave.
  const int line = QFontMetrics(ChartFont(7)).height();
  const int plot = height() - m_title->sizeHint().height() - below - (m_minimumPlotWidth > 0 ? 16 : 0) - 2 * line;
  return std::clamp(plot / (2 * line), 2, 5);
}

void CMSChart::FitWidth() {
  m_view->setMinimumWidth(m_minimumPlotWidth);
  m_scroll->horizontalScrollBar()->setValue(0);
}

void CMSChart::AddValueAxis(QChart& chart, QAbstractSeries& series, const std::vector<double>& values,
                            double headroom, int intervals) {
  const double top = *std::max_element(values.begin(), values.end());
  const double bottom = std::min(0.0, *std::min_element(values.begin(), values.end()));
  auto* axis = new QValueAxis();
  SetNiceRange(*axis, bottom, top * headroom, intervals, AllWhole(values));
  axis->setLabelFormat(QStringLiteral("%g"));
  axis->setTruncateLabels(false);
  axis->setLabelsFont(ChartFont(7));
  // The strip beside the scroll area writes the labels and the title.
  axis->setLabelsVisible(false);
  axis->setLineVisible(false);
  chart.addAxis(axis, Qt::AlignLeft);
  series.attachAxis(axis);
  m_strip->SetAxis(axis, &series, m_valueAxisTitle);
  // The top tick label is centred on the plot's top edge: room for its
  // upper half, in the window and in a saved picture.
  QMargins margins = chart.margins();
  margins.setTop(std::max(margins.top(), QFontMetrics(ChartFont(7)).height() / 2 + 2));
  chart.setMargins(margins);
}

void CMSChart::BuildBars(QChart& chart, const std::vector<double>& values, const std::vector<QString>& labels) {
  const int n = static_cast<int>(values.size());
  auto* set = new QBarSet(QString());
  QList<qreal> list(values.begin(), values.end());
  set->append(list);
  auto* series = new QBarSeries();
  series->append(set);
  series->setBarWidth(0.7);
  if (n <= kBarValueLabels) {
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(5);
    set->setLabelColor(Qt::black);
    set->setLabelFont(ChartFont(7));
  }
  chart.addSeries(series);

  // Labels across when they fit, upright when not, and a scrolled chart
  // when even upright labels would overlap.
  const QFont labelFont = ChartFont(7);
  const QFontMetrics metrics(labelFont);
  int widest = 0;
  for (const QString& label : labels) widest = std::max(widest, metrics.horizontalAdvance(Elided(label)));
  const int plotWidth = std::max(width() - m_strip->width() - metrics.height() * 2, 50);
  const bool upright = n * (widest + metrics.height()) > plotWidth;
  if (upright) {
    const int perColumn = metrics.height() + 3;
    if (n * perColumn > plotWidth) m_minimumPlotWidth = n * perColumn + metrics.height() * 2;
  }
  QStringList categories;
  for (int i = 0; i < n; ++i)
    categories << Elided(i < static_cast<int>(labels.size()) ? labels[static_cast<size_t>(i)] : QString());
  // The axis places the bars; the view writes their labels.
  auto* axisX = new QBarCategoryAxis();
  for (int i = 0; i < n; ++i) axisX->append(QString::number(i));
  axisX->setLabelsVisible(false);
  axisX->setGridLineVisible(false);
  m_view->SetCategoryLabels(series, categories, m_categoryAxisTitle, upright);
  chart.setMargins(QMargins(2, 2, 2, m_view->LabelRoom()));
  chart.addAxis(axisX, Qt::AlignBottom);
  series->attachAxis(axisX);

  // Room above the highest bar for its value label.
  AddValueAxis(chart, *series, values, n <= kBarValueLabels ? 1.08 : 1.0, Intervals(m_view->LabelRoom()));

  connect(set, &QBarSet::hovered, this, [view = m_view, labels, values](bool on, int index) {
    if (index < 0 || index >= static_cast<int>(values.size())) return;
    const QString& label = labels[static_cast<size_t>(index)];
    view->ShowTip(on, (label.isEmpty() ? QString::number(index + 1) : label) + QStringLiteral(": ") +
                    ValueText(values[static_cast<size_t>(index)]));
  });
}

void CMSChart::BuildLine(QChart& chart, const std::vector<double>& values) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) points.append(QPointF(static_cast<double>(i + 1), values[i]));
  auto* series = new QLineSeries();
  series->replace(points);
  // Thousands of values side by side: a thin translucent line shows where
  // they crowd.
  QPen pen(QColor(32, 97, 168, values.size() > 2000 ? 140 : 255));
  pen.setWidthF(values.size() > 2000 ? 0.6 : 1.0);
  series->setPen(pen);
  chart.addSeries(series);

  const QFont labelFont = ChartFont(7);
  const QFontMetrics metrics(labelFont);
  auto* axisX = new QValueAxis();
  axisX->setRange(1, static_cast<double>(values.size()));
  axisX->setLabelFormat(QStringLiteral("%d"));
  // Round positions: 1000, 2000, ... rather than tenths of the count.
  {
    QValueAxis scratch;
    SetNiceRange(scratch, 0, static_cast<double>(values.size()), 8, true);
    axisX->setTickType(QValueAxis::TicksDynamic);
    axisX->setTickAnchor(0);
    axisX->setTickInterval((scratch.max() - scratch.min()) / std::max(scratch.tickCount() - 1, 1));
  }
  axisX->setLabelsFont(labelFont);
  axisX->setTitleText(m_categoryAxisTitle);
  axisX->setTitleFont(ChartFont(7, true));
  chart.addAxis(axisX, Qt::AlignBottom);
  series->attachAxis(axisX);

  AddValueAxis(chart, *series, values, 1.0, Intervals(metrics.height() * 3));

  connect(series, &QLineSeries::hovered, this, [view = m_view, values](const QPointF& point, bool on) {
    const auto index = static_cast<qsizetype>(std::lround(point.x())) - 1;
    if (index < 0 || index >= static_cast<qsizetype>(values.size())) return;
    view->ShowTip(on, QString::number(index + 1) + QStringLiteral(": ") + ValueText(values[static_cast<size_t>(index)]));
  });
}

void CMSChart::BuildPie(QChart& chart, const std::vector<double>& values, const std::vector<QString>& labels) {
  // The largest slices by themselves, the rest gathered into one, so that
  // colours do not repeat and every slice can be named in the legend. An
  // entry of no share (0, or a tie string among the categories) is no slice
  // and is not counted among the others.
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(values.size()); ++i)
    if (values[static_cast<size_t>(i)] > 0) order.push_back(i);
  const int n = static_cast<int>(order.size());
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::max(values[static_cast<size_t>(a)], 0.0) > std::max(values[static_cast<size_t>(b)], 0.0);
  });
  const int kept = n <= kPieSlices + 1 ? n : kPieSlices;
  auto* series = new QPieSeries();
  std::vector<QString> names;
  QStringList rest;
  double restValue = 0.0;
  for (int k = 0; k < n; ++k) {
    const int i = order[static_cast<size_t>(k)];
    const double value = std::max(values[static_cast<size_t>(i)], 0.0);
    const QString& name = labels[static_cast<size_t>(i)];
    if (k < kept) {
      series->append(name, value);
      names.push_back(name);
    } else {
      restValue += value;
      if (value > 0) rest << QStringLiteral("%1: %2").arg(name, ValueText(value));
    }
  }
  if (kept < n) {
    // "Ostale (%d)": the other categories.
    series->append(QStringLiteral("Ostale (%1)").arg(n - kept), restValue);
    names.push_back(QStringLiteral("Ostale (%1)").arg(n - kept));
  }
  chart.addSeries(series);
  // Percentages are right only once every slice is in.
  const QList<QPieSlice*> slices = series->slices();
  for (int i = 0; i < slices.size(); ++i) {
    QPieSlice* slice = slices[i];
    const QString name = names[static_cast<size_t>(i)];
    const double share = slice->percentage();
    const bool gathered = kept < n && i == slices.size() - 1;
    // The legend names every slice with its share; the tool tip tells its value.
    slice->setLabel(QStringLiteral("%1 (%2 %)").arg(Elided(name)).arg(share * 100.0, 0, 'f', 1));
    slice->setColor(gathered ? QColor(0xc7c7c7) : QColor(kPiePalette[i % std::size(kPiePalette)]));
    slice->setBorderColor(Qt::white);
    QString tip = QStringLiteral("%1: %2 (%3 %)").arg(name, ValueText(slice->value())).arg(share * 100.0, 0, 'f', 2);
    if (gathered) tip += QStringLiteral("\n") + rest.mid(0, 30).join(QStringLiteral("\n")) +
                         (rest.size() > 30 ? QStringLiteral("\n\u2026") : QString());
    connect(slice, &QPieSlice::hovered, this, [view = m_view, slice, tip](bool on) {
      slice->setExploded(on);
      view->ShowTip(on, tip);
    });
  }
  series->setPieSize(0.6);
  series->setHorizontalPosition(0.36);
  // The legend names every slice with its share.
  QLegend* legend = chart.legend();
  legend->setAlignment(Qt::AlignRight);
  legend->setFont(ChartFont(7));
  legend->setShowToolTips(true);
  legend->show();
}

QWidget& CMSChart::ValueAxisStrip() {
  Rebuild();
  return *m_strip;
}

QStringList CMSChart::CategoryLabels() const { return m_view->Labels(); }
int CMSChart::CategoryLabelRoomNeeded() const { return m_view->LabelRoom(); }
int CMSChart::CategoryLabelRoomGiven() const {
  return static_cast<int>(m_view->height() - m_view->chart()->plotArea().bottom());
}

QPixmap CMSChart::Picture() {
  Rebuild();
  // The whole chart, also the part a scroll area hides: the title, the
  // value axis strip and the full width of the view.
  const QSize viewSize = m_view->size();
  const int titleHeight = m_title->height();
  QPixmap picture(m_strip->isVisible() ? m_strip->width() + viewSize.width() : viewSize.width(),
                  titleHeight + viewSize.height());
  picture.fill(Qt::white);
  QPainter painter(&picture);
  m_title->render(&painter, QPoint(0, 0));
  int x = 0;
  if (m_strip->isVisible()) {
    m_strip->render(&painter, QPoint(0, titleHeight));
    x = m_strip->width();
  }
  m_view->render(&painter, QRectF(x, titleHeight, viewSize.width(), viewSize.height()));
  return picture;
}

QString CMSChart::ValuesText() const {
  QStringList lines;
  lines << m_chartTitle;
  const std::vector<double> values = SeriesValues();
  const std::vector<QString> labels = SeriesLabels();
  for (size_t i = 0; i < values.size(); ++i)
    lines << (labels[i].isEmpty() ? QString::number(i + 1) : labels[i]) + QLatin1Char('\t') + ValueText(values[i]);
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void CMSChart::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const QString name = m_chartTitle.isEmpty() ? QStringLiteral("grafikon") : m_chartTitle;
  menu.addAction(QStringLiteral("Spremi kao PNG..."), this, [this, name] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Spremi grafikon"), name + ".png",
                                                      QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty()) Picture().save(path, "PNG");
  });
#ifdef SORTILO_HAVE_SVG
  menu.addAction(QStringLiteral("Spremi kao SVG..."), this, [this, name] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Spremi grafikon"), name + ".svg",
                                                      QStringLiteral("SVG (*.svg)"));
    if (path.isEmpty()) return;
    const QPixmap size = Picture();
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size.size());
    svg.setViewBox(QRect(QPoint(0, 0), size.size()));
    svg.setTitle(m_chartTitle);
    QPainter painter(&svg);
    const int titleHeight = m_title->height();
    m_title->render(&painter, QPoint(0, 0));
    int x = 0;
    if (m_strip->isVisible()) {
      m_strip->render(&painter, QPoint(0, titleHeight));
      x = m_strip->width();
    }
    m_view->render(&painter, QRectF(x, titleHeight, m_view->width(), m_view->height()));
  });
#endif
  menu.addSeparator();
  menu.addAction(QStringLiteral("Kopiraj sliku"), this, [this] { QApplication::clipboard()->setPixmap(Picture()); });
  menu.addAction(QStringLiteral("Kopiraj vrijednosti"), this,
                 [this] { QApplication::clipboard()->setText(ValuesText()); });
  menu.exec(event->globalPos());
}
