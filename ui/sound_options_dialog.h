#pragma once

#include <QDialog>

#include "settings/sound_options.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

// "Inačica": chooses the faithful or the sound variant of one algorithm and
// edits the sound variant's options (the options file beside
// "postavke.data", never that file). naive Bayes shows the model, alpha,
// tf-idf and its minimum occurrences; k-NN shows k, sublinear tf and its
// minimum occurrences; both show the decision, the folds and the word rule.
class CSoundOptionsDialog final : public QDialog {
  Q_OBJECT
 public:
  CSoundOptionsDialog(bool knn, bool sound, const SSoundOptions& options, QWidget* parent = nullptr);

  bool Sound() const;
  SSoundOptions Options() const;

 private:
  bool m_knn;
  SSoundOptions m_base;
  QRadioButton* m_faithful = nullptr;
  QRadioButton* m_sound = nullptr;
  QComboBox* m_model = nullptr;
  QDoubleSpinBox* m_alpha = nullptr;
  QComboBox* m_tfIdf = nullptr;
  QComboBox* m_scores = nullptr;
  QComboBox* m_idf = nullptr;
  QComboBox* m_vote = nullptr;
  QSpinBox* m_k = nullptr;
  QCheckBox* m_sublinear = nullptr;
  QComboBox* m_features = nullptr;
  QDoubleSpinBox* m_centroid = nullptr;
  QComboBox* m_weights = nullptr;
  QComboBox* m_centroidScale = nullptr;
  QSpinBox* m_featureCount = nullptr;
  QSpinBox* m_minOccurrences = nullptr;
  QComboBox* m_decision = nullptr;
  QSpinBox* m_folds = nullptr;
  QCheckBox* m_stopWords = nullptr;
  QSpinBox* m_minWordLength = nullptr;
  QComboBox* m_words = nullptr;
  QComboBox* m_pairs = nullptr;
};
