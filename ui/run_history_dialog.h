#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "analysis/run_history.h"

class IMessageSink;
class QLabel;
class QPushButton;
class QTableWidget;

// "Povijest izvedbi": the kept runs of the batch runner and of the desktop
// application, newest first (time, source, corpus, algorithm, variant,
// settings, micro and macro F1, documents). Two selected runs and
// "Usporedi" show their F1 per category side by side with the difference,
// and McNemar's test on their paired per-document outcomes with its
// p-value and one sentence of what it means. Resizable, fits 1366×768.
class CRunHistoryDialog final : public QDialog {
  Q_OBJECT
 public:
  CRunHistoryDialog(IMessageSink& messages, std::string folder = HistoryFolder(), QWidget* parent = nullptr);

  QTableWidget& Runs() const { return *m_runs; }
  QPushButton& CompareButton() const { return *m_compare; }
  QTableWidget& Comparison() const { return *m_comparison; }
  QLabel& Significance() const { return *m_significance; }
  // Reads the list again.
  void Reload();

 private:
  void OnSelectionChanged();
  void OnCompare();

  IMessageSink& m_messages;
  std::string m_folder;
  std::vector<SRunRecord> m_list;  // newest first, as the table shows them
  QTableWidget* m_runs = nullptr;
  QPushButton* m_compare = nullptr;
  QTableWidget* m_comparison = nullptr;
  QLabel* m_significance = nullptr;
};

// Keeps a finished desktop run in the history; a failure is told through
// `messages` (a warning: the run itself stands).
class CEvaluation;
struct SPredictionSet;
void KeepDesktopRun(const CEvaluation& evaluation, const SPredictionSet& predictions, bool knn, bool sound,
                    const std::string& settings, IMessageSink& messages);
