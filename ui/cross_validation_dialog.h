#pragma once

#include <QDialog>
#include <vector>

#include "analysis/cross_validation.h"
#include "settings/postavke.h"
#include "settings/sound_options.h"
#include "ui/dialog_services.h"
#include "ui/job_runner.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Unakrsna provjera": cross-validation of the menu's algorithm and variant
// on the training file of the chosen corpus (named or own, a test file is
// not needed). Folds, repeats and seed are chosen here; "Pokreni" runs it on
// the worker behind the progress window with "Prekini", each fold's row
// arriving as it ends, then the mean and standard deviation of micro and
// macro F1. Resizable, fits 1366×768.
class CCrossValidationDialog final : public QDialog {
  Q_OBJECT
 public:
  CCrossValidationDialog(const CPostavke& settings, const CUiServices& services, bool knn, bool sound,
                         const SSoundOptions& soundOptions, QWidget* parent = nullptr);

  QSpinBox& Folds() const { return *m_folds; }
  QSpinBox& Repeats() const { return *m_repeats; }
  QSpinBox& Seed() const { return *m_seed; }
  QPushButton& RunButton() const { return *m_run; }
  QTableWidget& Rows() const { return *m_rows; }
  QLabel& Summary() const { return *m_summary; }
  CJobRunner& Runner() { return m_runner; }

 private:
  void OnRun();
  void AddRow(const SFoldFigures& figures);

  CPostavke m_settings;
  CUiServices m_services;
  bool m_knn;
  bool m_sound;
  SSoundOptions m_soundOptions;
  CJobRunner m_runner;
  std::vector<SFoldFigures> m_figures;
  QSpinBox* m_folds = nullptr;
  QSpinBox* m_repeats = nullptr;
  QSpinBox* m_seed = nullptr;
  QPushButton* m_run = nullptr;
  QTableWidget* m_rows = nullptr;
  QLabel* m_summary = nullptr;
};
