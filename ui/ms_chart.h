#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QAbstractSeries;
class QChart;
class QLabel;
class QScrollArea;
class CMSChart;
class CChartView;
class CValueAxisStrip;
class QValueAxis;

// The data grid of a chart: the second way of filling it, by row and
// column index (both counted from 1).
class CMSChartDataGrid {
 public:
  explicit CMSChartDataGrid(CMSChart& chart) : m_chart(chart) {}

  void SetColumnCount(int count);       // grid property 1
  void SetColumnLabelCount(int count);  // grid property 2
  void SetRowCount(int count);          // grid property 4
  void SetData(int row, int column, double value, int nullFlag);
  void SetColumnLabel(int column, int labelIndex, const QString& text);
  void SetRowLabel(int row, int labelIndex, const QString& text);

 private:
  CMSChart& m_chart;
};

// A chart of one grid of values over Qt Charts, filled the way the analysis
// dialogs fill it: counts, a current row and column, data as decimal text and
// labels, or through the data grid. The chart and axis titles come from the
// dialog's form. The grid becomes a chart when the widget is shown (or on
// the next turn of the event loop):
//  - a title beginning with "Udjeli" (shares) gives a pie of the values;
//  - up to kLineThreshold values give bars, one per value, with the labels on
//    the category axis (rotated when they do not fit across, scrolled
//    sideways when even then they would not);
//  - more values give a line through them, which stays fast for thousands.
// Every value and label is also offered as a tool tip under the mouse.
class CMSChart : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString chartTitle READ chartTitle WRITE setChartTitle)
  Q_PROPERTY(QString categoryAxisTitle READ categoryAxisTitle WRITE setCategoryAxisTitle)
  Q_PROPERTY(QString valueAxisTitle READ valueAxisTitle WRITE setValueAxisTitle)

 public:
  static constexpr int kLineThreshold = 400;

  enum class Kind { Empty, Bars, Line, Pie };

  explicit CMSChart(QWidget* parent = nullptr);
  ~CMSChart() override;

  QString chartTitle() const { return m_chartTitle; }
  void setChartTitle(const QString& title);
  QString categoryAxisTitle() const { return m_categoryAxisTitle; }
  void setCategoryAxisTitle(const QString& title);
  QString valueAxisTitle() const { return m_valueAxisTitle; }
  void setValueAxisTitle(const QString& title);

  // Property writes on the control; indexes count from 1.
  void SetColumn(int column);
  void SetColumnCount(int count);
  void SetColumnLabel(const QString& text);
  void SetColumnLabelCount(int count);
  void SetColumnLabelIndex(int index);
  void SetData(const QString& text);
  void SetRow(int row);
  void SetRowCount(int count);
  void SetRowLabel(const QString& text);
  void SetRowLabelCount(int count);
  CMSChartDataGrid& DataGrid() { return m_grid; }

  // What the chart holds.
  int ColumnCount() const { return m_columns; }
  int RowCount() const { return m_rows; }
  double Value(int row, int column) const;
  QString ColumnLabel(int column) const;
  QString RowLabel(int row) const;
  // The one series the chart draws: its values and labels in order.
  std::vector<double> SeriesValues() const;
  std::vector<QString> SeriesLabels() const;

  // Builds the Qt chart now if the grid changed since it was last built.
  void Rebuild();
  Kind ChartKind();
  QChart* Chart();

  // The parts of the widget, for checks of its layout: the value axis
  // (labels and title) drawn beside the scroll area so that it stays in
  // view however far a wide chart is scrolled, the scroll area, and the
  // category labels as written under the bars.
  QWidget& ValueAxisStrip();
  QScrollArea& ScrollArea() { return *m_scroll; }
  QStringList CategoryLabels() const;
  // Pixels below the plot area that the category labels and title take,
  // and the pixels the view has there.
  int CategoryLabelRoomNeeded() const;
  int CategoryLabelRoomGiven() const;
  // The lines of a pie's legend as written (a long name shortened; whole in
  // the line's tool tip).
  QStringList LegendLines() const;
  // The least size at which the chart keeps its labels whole and apart.
  QSize MinimumChartSize();

  // The chart as a picture, and the menu of the chart: save as PNG or SVG,
  // copy the picture, copy the values as text.
  QPixmap Picture();
  QString ValuesText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class CMSChartDataGrid;
  void Resize(int rows, int columns);
  void SetValue(int row, int column, double value);
  void SetLabel(std::vector<QString>& labels, int index, const QString& text);
  void Changed();
  // The value axis on the left, with the stored title, over the values
  // (the top stretched by `headroom`).
  void AddValueAxis(QChart& chart, QAbstractSeries& series, const std::vector<double>& values, double headroom,
                    int intervals);
  void BuildBars(QChart& chart, const std::vector<double>& values, const std::vector<QString>& labels);
  void BuildLine(QChart& chart, const std::vector<double>& values);
  void BuildPie(QChart& chart, const std::vector<double>& values, const std::vector<QString>& labels);
  void FitWidth();
  int Intervals(int below) const;

  QString m_chartTitle;
  QString m_categoryAxisTitle;
  QString m_valueAxisTitle;
  int m_rows = 0;
  int m_columns = 0;
  int m_row = 1;
  int m_column = 1;
  std::vector<double> m_values;  // row-major
  std::vector<QString> m_columnLabels;
  std::vector<QString> m_rowLabels;
  CMSChartDataGrid m_grid{*this};

  QLabel* m_title = nullptr;
  CValueAxisStrip* m_strip = nullptr;
  QScrollArea* m_scroll = nullptr;
  CChartView* m_view = nullptr;
  Kind m_kind = Kind::Empty;
  int m_minimumPlotWidth = 0;  // pixels the category axis needs; 0 = fit the widget
  bool m_dirty = true;
  bool m_rebuildQueued = false;
};
