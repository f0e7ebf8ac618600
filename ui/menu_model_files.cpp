// "Spremi model..." of the algorithm menus: the trained classifier of the
// chosen variant into a model file (docs/model-format.md).
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <filesystem>
#include <system_error>

#include "engine/text_output.h"
#include "model/model_file.h"
#include "settings/postavke.h"
#include "ui/corpus_choice.h"
#include "ui/menu_dialogs.h"
#include "ui/qt_text.h"

namespace {

// A training file as the messages name it.
std::string ShownEnginePath(const std::string& path) {
  // QFile::decodeName reads the engine's byte path in the local file-name encoding. A relative
  // path is resolved against the working directory, so a message always names the file in full,
  // with the platform's separators.
  return FromQt(QDir::toNativeSeparators(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath()));
}

// The size and modification time of a file, as far as they can be had.
void Stat(const std::string& path, uint64_t& bytes, int64_t& modified) {
  // Each value that cannot be had becomes 0 on its own. The time is a count of file-clock ticks,
  // used only to compare one Stat with another, never as a date.
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  bytes = error ? 0 : static_cast<uint64_t>(size);
  const auto time = std::filesystem::last_write_time(path, error);
  modified = error ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

}  // namespace

// EncodeModel takes one classifier in one of three slots: Bayes first, k-NN second, sound third.
// This one fills the Bayes slot.
std::string CBayesMenuDialog::EncodeFaithfulModel(const SModelInfo& info) const {
  return EncodeModel(info, m_model.get(), nullptr, nullptr);
}

std::string CKnnMenuDialog::EncodeFaithfulModel(const SModelInfo& info) const {
  return EncodeModel(info, nullptr, m_model.get(), nullptr);
}

// Called when a training ends. Only the file name goes into the model info; the full path, size
// and time are kept so SaveModel can check that the file has not changed since.
CAlgorithmMenuDialog::STrainingSource CAlgorithmMenuDialog::TakeTrainingSource() const {
  STrainingSource source;
  source.path = m_engine.CorpusPath(true);
  source.info.trainingFile = std::filesystem::path(source.path).filename().string();
  source.info.records = m_engine.RecordsInLastFile();
  source.info.corpusName = m_engine.CorpusDisplayName();
  source.info.date = UtcNow();
  Stat(source.path, source.bytes, source.modified);
  return source;
}

// Suggests "<corpus>-<knn|bayes>-<poboljsana|izvorna>.model", with slashes in the corpus name
// replaced so it stays a file name. For example, corpus "news/hr" with the faithful Bayes variant
// gives "news_hr-bayes-izvorna.model"; with no training source it starts with "model". An empty
// path means the dialog was cancelled.
void CAlgorithmMenuDialog::OnSaveModel() {
  if (Busy()) return;
  const std::optional<STrainingSource>& source = m_sound ? m_soundSource : m_faithfulSource;
  QString name = source ? ToQt(source->info.corpusName) : QStringLiteral("model");
  name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
  name += QStringLiteral("-%1-%2.model")
              .arg(IsKnn() ? QStringLiteral("knn") : QStringLiteral("bayes"),
                   m_sound ? QStringLiteral("poboljsana") : QStringLiteral("izvorna"));
  const QString folder = m_services.corpus != nullptr ? m_services.corpus->ShownOutputFolder() : QDir::currentPath();
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Spremi model"), QDir(folder).filePath(name),
                                                    QStringLiteral("Modeli Sortila (*.model);;Sve datoteke (*)"));
  if (!path.isEmpty()) SaveModel(path);
}

bool CAlgorithmMenuDialog::SaveModel(const QString& path) {
  if (Busy()) return false;
  const bool trained = m_sound ? m_soundClassifier != nullptr : m_faithfulTrained;
  const std::optional<STrainingSource>& source = m_sound ? m_soundSource : m_faithfulSource;
  if (!trained || !source) {
    m_services.messages->ShowMessage(
        FromQt(QStringLiteral("Nema naučenog klasifikatora (%1) koji bi se spremio; najprije pokrenite učenje.")
                   .arg(ToQt(VariantName(m_sound ? EModelVariant::Sound : EModelVariant::Faithful)))));
    return false;
  }
  // What the classifier is and the settings it was trained with, as
  // `sortilo-cli train --model` writes them.
  SModelInfo info = source->info;
  info.algorithm = IsKnn() ? EModelAlgorithm::Knn : EModelAlgorithm::Bayes;
  info.variant = m_sound ? EModelVariant::Sound : EModelVariant::Faithful;
  info.programVersion = ProgramVersion();
  info.useStopWords = m_sound ? m_soundOptions.useStopWords : m_pSettings->m_bUseStopWords != 0;
  info.minWordLength = m_sound ? m_soundOptions.minWordLength : m_pSettings->m_nMinWordLength;
  info.minOccurrences = m_pSettings->m_nMinOccurrences;
  info.k = m_pSettings->m_nK;
  info.stopWords = m_engine.m_lstStopWords;
  if (m_sound) TakeSoundSettings(*m_soundClassifier, IsKnn(), m_pSettings->m_nK, info);

  // The message shows the path natively, while the file is written through the encoded bytes of
  // the path.
  const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
  const std::string target = QFile::encodeName(path).toStdString();
  const std::string title = FromQt(QStringLiteral("Spremanje modela"));
  const std::string process = FromQt(QStringLiteral("Spremanje modela %1 u tijeku").arg(QFileInfo(path).fileName()));
  const std::string checking = FromQt(QStringLiteral("Provjera datoteke za učenje"));
  const std::string encoding = FromQt(QStringLiteral("Priprema modela"));
  const std::string writing = FromQt(QStringLiteral("Zapisivanje datoteke %1 u tijeku").arg(QFileInfo(path).fileName()));
  // These are set by the job and read only after Run returns. A stopped pass leaves all of them
  // false and failure 0, so SaveModel returns false without a message.
  bool unreadable = false;
  bool changed = false;
  bool written = false;
  int failure = 0;
  m_runner.Run([&] {
    IProgressSink& progress = m_runner.Progress();
    progress.Open();
    progress.SetTexts(title, process, "Napredak:", checking);
    progress.Refresh();
    // Reading the training file again for its SHA-256 takes most of the time.
    m_runner.Plan({{600, 1}, {150, 1}, {250, 1}});
    // The provenance is that of the file trained on: one changed since is
    // not described in its place.
    uint64_t bytes = 0;
    int64_t modified = 0;
    // This compares against the size and time taken when training ended; if either differs, the
    // file is not hashed at all.
    Stat(source->path, bytes, modified);
    if (bytes != source->bytes || modified != source->modified) {
      changed = true;
      return;
    }
    if (!DescribeTrainingFile(source->path, info)) {
      unreadable = true;
      return;
    }
    // Checks again with the bytes actually read, which catches a change made between the Stat and
    // the read.
    changed = info.trainingBytes != source->bytes;
    if (changed || m_runner.StopRequested()) return;
    m_runner.Advance(0);
    m_runner.SetStatus(encoding);
    const std::string model = m_sound ? EncodeModel(info, nullptr, nullptr, m_soundClassifier.get())
                                      : EncodeFaithfulModel(info);
    m_runner.Advance(1);
    if (m_runner.StopRequested()) return;
    m_runner.SetStatus(writing);
    // Once the writing has begun it completes: the file is whole or not there.
    failure = SaveModelFile(target, model);
    written = failure == 0;
    m_runner.Advance(2);
  });
  // An unreadable file is reported before a changed one, and both before a write failure.
  if (unreadable) {
    m_services.messages->ShowMessage(FromQt(
        QStringLiteral("Datoteku za učenje %1 nije moguće ponovno pročitati, pa model nije spremljen.")
            .arg(ToQt(ShownEnginePath(source->path)))));
    return false;
  }
  if (changed) {
    m_services.messages->ShowMessage(FromQt(
        QStringLiteral("Datoteka za učenje %1 promijenila se nakon učenja, pa model nije spremljen; pokrenite "
                       "učenje ponovno.")
            .arg(ToQt(ShownEnginePath(source->path)))));
    return false;
  }
  if (failure != 0) {
    m_services.messages->ShowMessage(CannotWriteMessage(FromQt(shown), failure));
    return false;
  }
  if (written) ShowWrittenPath(shown);
  return written;
}
