#pragma once

#include <QDialog>
#include <vector>

#include "analysis/sweep.h"
#include "settings/postavke.h"
#include "settings/sound_options.h"
#include "ui/dialog_services.h"
#include "ui/job_runner.h"

class QChart;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QValueAxis;

// "Raspon postavki": the menu's algorithm and variant run once per value of
// one setting (k, the minimum occurrences or the minimum word length) from
// one value to another, the others fixed; "Pokreni" runs the sweep
// (RunSettingsSweep, analysis/sweep.h) on the worker behind the progress
// window with "Prekini", and each row's micro and macro F1 are drawn over
// the setting as the row arrives. "Izvezi CSV..." writes the rows as the
// batch runner's sweep prints them. Resizable, fits 1366×768.
class CSweepDialog final : public QDialog {
  Q_OBJECT
 public:
  enum class EVaried { K, MinOccurrences, MinWordLength };

  CSweepDialog(const CPostavke& settings, const CUiServices& services, bool knn, bool sound,
               const SSoundOptions& soundOptions, QWidget* parent = nullptr);

  QComboBox& Varied() const { return *m_varied; }
  QSpinBox& From() const { return *m_from; }
  QSpinBox& To() const { return *m_to; }
  QPushButton& RunButton() const { return *m_run; }
  QPushButton& ExportButton() const { return *m_export; }
  QTableWidget& Rows() const { return *m_rows; }
  QLabel& Summary() const { return *m_summary; }
  // The points drawn: micro F1 and macro F1 over the varied setting.
  QLineSeries& MicroSeries() const { return *m_micro; }
  QLineSeries& MacroSeries() const { return *m_macro; }
  CJobRunner& Runner() { return m_runner; }
  // Writes the rows as CSV (UTF-8, atomically); false after a message
  // naming the path and the reason.
  bool Export(const QString& path);

 private:
  EVaried CurrentVaried() const;
  void OnVariedChanged();
  void OnRun();
  void OnExport();
  void AddRow(const SSweepRow& row);
  int ValueOf(const SSweepRow& row) const;

  CPostavke m_settings;
  CUiServices m_services;
  bool m_knn;
  bool m_sound;
  SSoundOptions m_soundOptions;
  CJobRunner m_runner;
  std::vector<SSweepRow> m_figures;
  EVaried m_runVaried = EVaried::K;
  QComboBox* m_varied = nullptr;
  QSpinBox* m_from = nullptr;
  QSpinBox* m_to = nullptr;
  QSpinBox* m_k = nullptr;
  QSpinBox* m_minOccurrences = nullptr;
  QSpinBox* m_minWordLength = nullptr;
  QPushButton* m_run = nullptr;
  QPushButton* m_export = nullptr;
  QTableWidget* m_rows = nullptr;
  QLabel* m_summary = nullptr;
  QChart* m_chart = nullptr;
  QLineSeries* m_micro = nullptr;
  QLineSeries* m_macro = nullptr;
  QValueAxis* m_axisX = nullptr;
};
