// The improved variant in the algorithm menus: its options, training,
// learned window, classification and the one-text window.
#include <QDir>
#include <QPushButton>

#include "analysis/explain.h"
#include "analysis/run_history.h"
#include "bayes/sound_bayes.h"
#include "engine/text_output.h"
#include "knn/sound_knn.h"
#include "settings/postavke.h"
#include "ui/classify_text_dialog.h"
#include "ui/corpus_choice.h"
#include "ui/menu_dialogs.h"
#include "ui/qt_text.h"
#include "ui/run_history_dialog.h"
#include "ui/sound_learned_dialog.h"
#include "ui/sound_options_dialog.h"

void CAlgorithmMenuDialog::SetVariant(bool sound, const SSoundOptions& options) {
  if (Busy()) return;
  // New options call for a new training.
  if (!(options == m_soundOptions)) m_soundClassifier.reset();
  m_sound = sound;
  m_soundOptions = options;
  UpdateClassifyButton();
}

void CAlgorithmMenuDialog::UpdateClassifyButton() {
  const bool trained = m_sound ? m_soundClassifier != nullptr : m_faithfulTrained;
  Button("IDC_1074")->setEnabled(trained);
  Button("classifyTextButton")->setEnabled(trained);
  Button("saveModelButton")->setEnabled(trained);
}

void CAlgorithmMenuDialog::OnVariant() {
  if (Busy()) return;
  // The options in use, or else those of the file: only then is it read
  // (a file there that cannot be read gives the defaults, and the user is told).
  SSoundOptions shown = m_soundOptions;
  if (!m_sound && !m_soundClassifier) {
    std::string problem;
    shown = LoadSoundOptions(kSoundOptionsFileName, &problem);
    if (!problem.empty()) m_services.messages->ShowMessage(problem);
  }
  CSoundOptionsDialog dialog(IsKnn(), m_sound, shown, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const SSoundOptions options = dialog.Options();
  // The options go to their own file beside "postavke.data"; that file is
  // never written here. "Spremi" writes them, defaults too, and says where.
  const QString path =
      QDir::toNativeSeparators(QDir::current().absoluteFilePath(QString::fromLatin1(kSoundOptionsFileName)));
  int saveError = 0;
  if (!SaveSoundOptions(kSoundOptionsFileName, options, &saveError)) {
    m_services.messages->ShowMessage(CannotWriteMessage(FromQt(path), saveError));
  } else {
    IMessageSink* notices = m_services.notices != nullptr ? m_services.notices : m_services.messages;
    notices->ShowMessage(FromQt(QStringLiteral("Postavke poboljšane inačice spremljene su u %1.").arg(path)));
  }
  SetVariant(dialog.Sound(), options);
  if (m_services.soundChosen != nullptr) *m_services.soundChosen = dialog.Sound();
}

void CAlgorithmMenuDialog::TrainSound() {
  // The corpus and stop-word file as the faithful pass has them; the word
  // rule of the sound variant.
  CPostavke settings = *m_pSettings;
  settings.m_bUseStopWords = m_soundOptions.useStopWords ? 1 : 0;
  settings.m_nMinWordLength = m_soundOptions.minWordLength;
  m_engine.m_pPostavke = &settings;
  auto classifier = IsKnn() ? MakeSoundKnn(m_soundOptions) : MakeSoundBayes(m_soundOptions);
  classifier->KeepFittedDocuments(true);  // what a model file keeps of it
  bool trained = false;
  RunJob([&] {
    m_runner.Plan({{1000, 0}});
    const bool read = classifier->Train(m_engine);
    trained = read && !m_engine.PassWasStopped() && !m_runner.StopRequested();
  });
  m_engine.m_pPostavke = m_pSettings;
  if (!trained) return;  // the earlier classifier stays
  m_soundClassifier = std::move(classifier);
  ++m_trainings;
  m_soundSource = TakeTrainingSource();
  UpdateClassifyButton();
  ShowSoundLearned();
}

void CAlgorithmMenuDialog::ShowSoundLearned() {
  // What the sound training learned, in a window of its own, as a faithful
  // training opens its learned data.
  CSoundLearnedDialog dialog(*m_soundClassifier, m_soundOptions, IsKnn(), this);
  m_services.viewer->ShowWindow(dialog);
}

void CAlgorithmMenuDialog::ClassifySound() {
  if (!m_soundClassifier) return;
  CPostavke settings = *m_pSettings;
  settings.m_bUseStopWords = m_soundOptions.useStopWords ? 1 : 0;
  settings.m_nMinWordLength = m_soundOptions.minWordLength;
  m_engine.m_pPostavke = &settings;
  std::optional<SPredictionSet> predictions;
  RunJob([&] {
    m_runner.Plan({{1000, 0}});
    auto classified = m_soundClassifier->Classify(m_engine);
    if (m_engine.PassWasStopped() || m_runner.StopRequested()) return;
    predictions = std::move(classified);
  });
  m_engine.m_pPostavke = m_pSettings;
  if (!predictions) return;  // the earlier evaluation stays
  m_soundEvaluation = CEvaluation::Evaluate(*predictions, m_soundClassifier->Vocabulary().Categories());
  m_lastWasSound = true;
  m_classifiedBy = m_trainings;
  m_soundPredictions = predictions;
  KeepDesktopRun(*m_soundEvaluation, *predictions, IsKnn(), true,
                 RunSettingsText(IsKnn(), m_soundOptions.k,
                                 IsKnn() ? m_soundOptions.knnMinOccurrences : m_soundOptions.bayesMinOccurrences,
                                 m_soundOptions.minWordLength, m_soundOptions.useStopWords),
                 *m_services.messages);
  Button("evaluationButton")->setEnabled(true);
  ShowEvaluationOf(*m_soundEvaluation, *m_soundPredictions);
}

CWordFilter CAlgorithmMenuDialog::SoundWordFilter() {
  // The words as the sound training took them: its word rule over the
  // engine's stop words.
  CPostavke settings = *m_pSettings;
  settings.m_bUseStopWords = m_soundOptions.useStopWords ? 1 : 0;
  settings.m_nMinWordLength = m_soundOptions.minWordLength;
  m_engine.m_pPostavke = &settings;
  const CWordFilter filter = m_engine.WordFilter();
  m_engine.m_pPostavke = m_pSettings;
  return filter;
}

void CAlgorithmMenuDialog::ClassifyTextSound() {
  if (!m_soundClassifier) return;
  const CWordFilter filter = SoundWordFilter();
  const CSoundClassifier& classifier = *m_soundClassifier;
  QString decides = classifier.MultiLabel()
                        ? QStringLiteral("odluka: najbolja kategorija i svaka druga s ocjenom na svom naučenom pragu ili iznad njega")
                        : QStringLiteral("odluka: kategorija s najboljom ocjenom");
  // The settings it was fitted with, chosen on the training file where they were left to it.
  decides = QStringLiteral("%1; %2").arg(ToQt(classifier.Choice()), decides);
  CClassifyTextDialog dialog([&classifier, filter](std::string_view text) { return classifier.ScoreText(filter, text); },
                             CClassifyTextDialog::EScores::Sound,
                             QStringLiteral("Ocjenjuje: %1; %2.").arg(ToQt(classifier.Title()), decides), this);
  dialog.SetExplainer([&classifier, filter](std::string_view text, std::string_view against) {
    return ExplainSound(classifier, filter, text, 0, against);
  }, NeighbourTexts());
  m_services.viewer->ShowClassifyText(dialog);
}
