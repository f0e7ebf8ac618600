/*
 * Draws a small grid of values as a Qt Charts chart, filled through setters that take 1-based rows
 * and columns; CMSChartDataGrid forwards to its chart's Resize, SetValue and SetLabel. Data and
 * title changes call Changed, which marks the chart dirty and queues at most one Rebuild on the
 * event loop, so a burst of setters costs one rebuild. Accessors that need the built chart
 * (ChartKind, Chart, ValueAxisStrip, Picture) rebuild at once instead. Rebuild picks pie, line,
 * bars or empty from the data and the title. The context menu saves or copies the whole picture,
 * including what the scroll area hides, or copies the values as text.
 */
#include "ui/ms_chart.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QChart>
#include <QFileDialog>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "ui/chart_parts.h"
#ifdef SORTILO_HAVE_SVG
#include <QSvgGenerator>
#endif

using chart_style::ChartFont;
using chart_style::ValueText;

namespace {

// NaN and infinite values are plotted as 0, so the axis ranges stay finite.
double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace


// --- data grid ---

void CMSChartDataGrid::SetColumnCount(int count) { m_chart.Resize(m_chart.m_rows, count); }
// Label counts are ignored because the label vectors follow the grid size; the call only asks for
// a rebuild.
void CMSChartDataGrid::SetColumnLabelCount(int) { m_chart.Changed(); }
void CMSChartDataGrid::SetRowCount(int count) { m_chart.Resize(count, m_chart.m_columns); }

// A nonzero null flag stores 0 in place of the value.
void CMSChartDataGrid::SetData(int row, int column, double value, int nullFlag) {
  m_chart.SetValue(row, column, nullFlag != 0 ? 0.0 : value);
}

// The second argument, the label level, is ignored.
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
  // Filled white so that pictures and SVG files, which render this label, get a white band and not
  // the window colour.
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
  // Only horizontal scrolling is allowed, for charts wider than the widget.
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_view = new CChartView(m_scroll);
  m_view->setRenderHint(QPainter::Antialiasing);
  m_view->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidget(m_view);
  // The category axis title follows the scrolled view.
  connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, m_view->viewport(),
          [this] { m_view->viewport()->update(); });
  // The value axis strip sits outside the scroll area, so it stays in place when the plot scrolls.
  // It starts hidden, and Picture includes it only when it is visible.
  m_strip = new CValueAxisStrip(this, *m_view);
  m_strip->hide();
  row->addWidget(m_strip);
  row->addWidget(m_scroll);
  QChart* chart = m_view->chart();
  // The strip is drawn against the view's plot area, so it must repaint whenever that area moves.
  connect(chart, &QChart::plotAreaChanged, m_strip, [this] { m_strip->update(); });
  // Without animation, a rebuilt chart appears in its final state at once.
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
  // Text that does not parse is stored as 0.
  SetValue(m_row, m_column, ok ? value : 0.0);
}

// Values are stored row-major with 1-based indices, and out-of-range reads give 0. For example,
// with 3 columns, cell (2,1) is at index 1·3 + 0 = 3.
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
  // A single column with more than one row gives one value per row. Any other shape is flattened
  // row by row, so a 2×3 grid gives six values.
  if (m_columns == 1 && m_rows > 1) {
    for (int row = 1; row <= m_rows; ++row) values.push_back(Value(row, 1));
  } else {
    // One row across the columns; further rows follow one after the other.
    for (int row = 1; row <= m_rows; ++row)
      for (int column = 1; column <= m_columns; ++column) values.push_back(Value(row, column));
  }
  return values;
}

// Follows SeriesValues in order and length. In the flattened case the column labels repeat for
// each row, so 2 rows of 3 columns give column labels 1, 2, 3, 1, 2, 3.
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
  // Negative sizes become 0. The overlapping top-left block is copied into the new stride and the
  // rest is zero; for example, shrinking 3×4 to 2×2 keeps cells (1,1)–(2,2).
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  std::vector<double> values(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0.0);
  for (int row = 1; row <= std::min(rows, m_rows); ++row)
    for (int column = 1; column <= std::min(columns, m_columns); ++column)
      values[static_cast<size_t>(row - 1) * static_cast<size_t>(columns) + static_cast<size_t>(column - 1)] =
          Value(row, column);
  // The sizes are updated only after the copy, because Value reads with the old m_rows and
  // m_columns.
  m_values = std::move(values);
  m_rows = rows;
  m_columns = columns;
  // Resizing keeps the existing labels within the new size and adds empty ones for new rows or
  // columns.
  m_columnLabels.resize(static_cast<size_t>(columns));
  m_rowLabels.resize(static_cast<size_t>(rows));
  Changed();
}

void CMSChart::SetValue(int row, int column, double value) {
  // Writes outside the grid are ignored and do not trigger a rebuild.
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
  // While a rebuild is already queued, further changes only set the dirty flag.
  if (m_rebuildQueued) return;
  m_rebuildQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is cleared before Rebuild, so a change made during the rebuild queues another
        // one.
        m_rebuildQueued = false;
        Rebuild();
      },
      Qt::QueuedConnection);
}

void CMSChart::showEvent(QShowEvent* event) {
  // Pending changes are built before the first paint, so the chart never shows stale content.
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
  // Does nothing unless something changed; otherwise it clears the series, axes, overlays, legend
  // and the reserved plot width before building again.
  if (!m_dirty) return;
  m_dirty = false;
  QChart& chart = *m_view->chart();
  chart.removeAllSeries();
  for (QAbstractAxis* axis : chart.axes()) {
    chart.removeAxis(axis);
    // Removed axes are freed with deleteLater, not right away.
    axis->deleteLater();
  }
  chart.legend()->hide();
  m_title->setText(m_chartTitle);
  m_minimumPlotWidth = 0;
  m_view->ClearCategoryLabels();
  m_view->SetLegend(nullptr, {});
  m_strip->SetAxis(nullptr, nullptr, {});
  chart.setMargins(QMargins(2, 2, 2, 2));

  std::vector<double> values = SeriesValues();
  for (double& value : values) value = Finite(value);
  const std::vector<QString> labels = SeriesLabels();
  // Kind rules, checked in order: no values gives Empty, a title starting with "Udjeli" gives Pie,
  // more than kLineThreshold values gives Line, and anything else gives Bars. A pie title
  // therefore wins over the line threshold.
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
  // FitWidth runs after every kind, Empty included.
  FitWidth();
}

QWidget& CMSChart::ValueAxisStrip() {
  Rebuild();
  return *m_strip;
}

QStringList CMSChart::CategoryLabels() const { return m_view->Labels(); }
int CMSChart::CategoryLabelRoomNeeded() const { return m_view->LabelRoom(); }
QStringList CMSChart::LegendLines() const { return m_view->LegendLines(); }
int CMSChart::CategoryLabelRoomGiven() const {
  // The room given is the number of pixels between the plot bottom and the view's bottom edge, to
  // be compared with CategoryLabelRoomNeeded.
  return static_cast<int>(m_view->height() - m_view->chart()->plotArea().bottom());
}

QPixmap CMSChart::Picture() {
  // A rebuild happens first so the picture matches the current data. The width is the strip's
  // width plus the view's, or just the view's when the strip is hidden.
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
  // An untitled chart is offered "grafikon" as its file name.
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
    // The pixmap only supplies the size; the same three parts are drawn again into the SVG as
    // vectors.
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
  // exec blocks until an action is chosen or the menu is dismissed.
  menu.exec(event->globalPos());
}
