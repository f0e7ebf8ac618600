#include "ui/ms_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetrics>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollArea>
#include <QScrollBar>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "ui/chart_parts.h"

// How each kind of chart is built from the grid's one series.

using chart_style::ChartFont;
using chart_style::Elided;
using chart_style::ValueText;

namespace {

constexpr int kBarValueLabels = 12;    // bars carry their value up to this many
constexpr int kPieSlices = 9;          // the largest slices; the rest are gathered into one
constexpr int kMinimumPlot = 60;       // pixels of plot a bar or line chart keeps, whatever its labels
constexpr int kScrollBar = 16;

// Slices next to each other must be told apart: a qualitative palette.
constexpr QRgb kPiePalette[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};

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

}  // namespace

int CMSChart::Intervals(int below) const {
  // Value labels need about two lines each; the plot is what the title,
  // the labels below and a scroll bar leave.
  const int line = QFontMetrics(ChartFont(7)).height();
  const int plot = height() - m_title->sizeHint().height() - below - (m_minimumPlotWidth > 0 ? kScrollBar : 0) - 2 * line;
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
  if (upright) {
    // Upright labels give way to the plot: none longer than the height
    // leaves once the plot has its least (the whole label is in the bar's
    // tool tip).
    const int titleLine = m_categoryAxisTitle.isEmpty() ? 0 : QFontMetrics(ChartFont(7, true)).height() + 3;
    const int room = height() - m_title->sizeHint().height() - kMinimumPlot - titleLine - 9 -
                     (m_minimumPlotWidth > 0 ? kScrollBar : 0);
    const int longest = std::max(room, metrics.height() * 3);
    for (QString& category : categories)
      if (metrics.horizontalAdvance(category) > longest) category = metrics.elidedText(category, Qt::ElideRight, longest);
  }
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
  std::vector<SLegendEntry> legend;
  for (int i = 0; i < slices.size(); ++i) {
    QPieSlice* slice = slices[i];
    const QString name = names[static_cast<size_t>(i)];
    const double share = slice->percentage();
    const bool gathered = kept < n && i == slices.size() - 1;
    const QString shareText = QStringLiteral("(%1 %)").arg(share * 100.0, 0, 'f', 1);
    slice->setLabel(name + QLatin1Char(' ') + shareText);
    slice->setColor(gathered ? QColor(0xc7c7c7) : QColor(kPiePalette[i % std::size(kPiePalette)]));
    slice->setBorderColor(Qt::white);
    QString tip = QStringLiteral("%1: %2 (%3 %)").arg(name, ValueText(slice->value())).arg(share * 100.0, 0, 'f', 2);
    if (gathered) tip += QStringLiteral("\n") + rest.mid(0, 30).join(QStringLiteral("\n")) +
                         (rest.size() > 30 ? QStringLiteral("\n\u2026") : QString());
    connect(slice, &QPieSlice::hovered, this, [view = m_view, slice, tip](bool on) {
      slice->setExploded(on);
      view->ShowTip(on, tip);
    });
    // The legend names every slice with its share; a name too long for its
    // line is shortened there and whole in the line's tool tip.
    legend.push_back({slice->color(), name, shareText, tip});
  }
  // The view writes the legend right of the pie and sizes the pie to the
  // room left of it.
  m_view->SetLegend(series, std::move(legend));
}


QSize CMSChart::MinimumChartSize() {
  Rebuild();
  // What each kind needs to keep its labels apart: a pie every legend line
  // and a pie beside it; bars and lines a plot of their least height under
  // the title, the category labels (which give way down to three letters)
  // and, when scrolled, the scroll bar.
  const QFontMetrics metrics(ChartFont(7));
  const int title = m_title->sizeHint().height();
  switch (m_kind) {
    case Kind::Pie:
      return {metrics.horizontalAdvance(QStringLiteral("Ostale (99) (99.9 %)")) + 90,
              title + m_view->LegendHeightNeeded() + 4};
    case Kind::Bars:
    case Kind::Line: {
      const int below = m_kind == Kind::Line ? metrics.height() * 3 : std::min(m_view->LabelRoom(), metrics.height() * 5);
      return {m_strip->width() + 120, title + kMinimumPlot + below + (m_minimumPlotWidth > 0 ? kScrollBar : 0) + 8};
    }
    case Kind::Empty:
      break;
  }
  return {0, 0};
}
