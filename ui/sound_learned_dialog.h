#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

#include "settings/sound_options.h"

class CSoundClassifier;
class QTableWidget;

// What a training of the improved variant learned, in a window of its own
// (as a faithful training opens its learned data): the classifier, the
// training documents, the vocabulary and categories, the options in force,
// the words chosen, the decision and the micro-F1 of the cross-validation
// that chose the thresholds; below, every category with its learned
// threshold when the decision has them. "Kopiraj zapis" copies it all as
// text. Resizable, fits 1366x768.
class CSoundLearnedDialog final : public QDialog {
  Q_OBJECT
 public:
  CSoundLearnedDialog(const CSoundClassifier& classifier, const SSoundOptions& options, bool knn,
                      QWidget* parent = nullptr);

  // The figures as shown, label and value.
  const std::vector<std::pair<QString, QString>>& Figures() const { return m_figures; }
  QTableWidget& Categories() const { return *m_categories; }
  // The window as text, as "Kopiraj zapis" copies it.
  QString Record() const;

 private:
  std::vector<std::pair<QString, QString>> m_figures;
  QTableWidget* m_categories = nullptr;
};
