/*
 * Turns the remembered corpus choice into the paths the engine opens and the paths the user is
 * shown, and reads and writes that choice as an INI file. LoadCorpusChoice fills an SCorpusChoice
 * from keys in the groups "korpus", "izlaz" and "inacica", and SaveCorpusChoice writes the same
 * keys back. The Engine… and OutputPath methods convert the stored QStrings with
 * QFile::encodeName. The Shown… methods give absolute paths with native separators. Throughout, an
 * empty folder stands for the working directory.
 */
#include "ui/corpus_choice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "ui/qt_text.h"

std::string SCorpusChoice::EngineFolder() const {
  // encodeName gives the path in the local file-system encoding, so the engine's std::string names
  // the same file as the QString.
  return folder.isEmpty() ? std::string() : QFile::encodeName(folder).toStdString();
}

std::optional<SOwnCorpus> SCorpusChoice::EngineOwnCorpus() const {
  if (!ownChosen) return std::nullopt;
  // A name of spaces only counts as empty, so a training file "/data/vijesti.train.txt" is shown
  // as "vijesti.train", because completeBaseName drops only the last suffix.
  const QString shownName = name.trimmed().isEmpty() ? QFileInfo(trainingFile).completeBaseName() : name.trimmed();
  return SOwnCorpus{QFile::encodeName(trainingFile).toStdString(), QFile::encodeName(testFile).toStdString(),
                    FromQt(shownName)};
}

QString SCorpusChoice::ShownFolder() const {
  // A relative folder is made absolute against the current directory, so the user sees the full
  // path that is actually used.
  const QString path = folder.isEmpty() ? QDir::currentPath() : QDir(folder).absolutePath();
  return QDir::toNativeSeparators(path);
}

QString SCorpusChoice::ShownOutputFolder() const {
  const QString path = outputFolder.isEmpty() ? QDir::currentPath() : QDir(outputFolder).absolutePath();
  return QDir::toNativeSeparators(path);
}

QString SCorpusChoice::ShownOutputPath(const char* fileName) const {
  // The file name is read as Latin-1, so each byte becomes one character.
  return QDir::toNativeSeparators(QDir(ShownOutputFolder()).absoluteFilePath(QString::fromLatin1(fileName)));
}

std::string SCorpusChoice::OutputPath(const char* fileName) const {
  // The working directory keeps the bare name, as the files always had.
  if (outputFolder.isEmpty()) return fileName;
  // filePath keeps a relative output folder relative, whereas ShownOutputPath always shows it
  // absolute.
  return QFile::encodeName(QDir(outputFolder).filePath(QString::fromLatin1(fileName))).toStdString();
}

QString CorpusChoiceFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("sortilo/korpus.ini"));
}

SCorpusChoice LoadCorpusChoice() {
  SCorpusChoice choice;
  const QString file = CorpusChoiceFile();
  // On a first start there is no file yet, so the defaults come back and nothing is created.
  if (!QFileInfo(file).isFile()) return choice;
  QSettings stored(file, QSettings::IniFormat);
  // A file that cannot be read or parsed gives the defaults as a whole, not a partly filled
  // choice.
  if (stored.status() != QSettings::NoError) return choice;
  choice.folder = stored.value(QStringLiteral("korpus/mapa")).toString();
  // A remembered folder that is gone falls back to the working directory.
  if (!choice.folder.isEmpty() && !QFileInfo(choice.folder).isDir()) choice.folder.clear();
  choice.trainingFile = stored.value(QStringLiteral("korpus/ucenje")).toString();
  choice.testFile = stored.value(QStringLiteral("korpus/test")).toString();
  choice.name = stored.value(QStringLiteral("korpus/naziv")).toString();
  choice.outputFolder = stored.value(QStringLiteral("izlaz/mapa")).toString();
  // A remembered output folder that no longer exists also falls back to the working directory.
  if (!choice.outputFolder.isEmpty() && !QFileInfo(choice.outputFolder).isDir()) choice.outputFolder.clear();
  // Any stored value other than "sound", including a missing key, selects the faithful variant.
  choice.sound[0] = stored.value(QStringLiteral("inacica/naivni_bayes")).toString() == QLatin1String("sound");
  choice.sound[1] = stored.value(QStringLiteral("inacica/knn")).toString() == QLatin1String("sound");
  // The own corpus counts as chosen only when both file names are stored, so a stored true with an
  // empty test file falls back to the named corpora. Whether the files exist is not checked here.
  choice.ownChosen = stored.value(QStringLiteral("korpus/vlastiti"), false).toBool() && !choice.trainingFile.isEmpty() &&
                     !choice.testFile.isEmpty();
  return choice;
}

bool SaveCorpusChoice(const SCorpusChoice& choice) {
  const QString file = CorpusChoiceFile();
  // The folder holding "korpus.ini" must exist before QSettings can write the file there; mkpath
  // also succeeds when it already exists.
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  // QSettings writes through a temporary file renamed into place.
  QSettings stored(file, QSettings::IniFormat);
  stored.setValue(QStringLiteral("korpus/mapa"), choice.folder);
  stored.setValue(QStringLiteral("korpus/ucenje"), choice.trainingFile);
  stored.setValue(QStringLiteral("korpus/test"), choice.testFile);
  stored.setValue(QStringLiteral("korpus/naziv"), choice.name);
  stored.setValue(QStringLiteral("korpus/vlastiti"), choice.ownChosen);
  stored.setValue(QStringLiteral("izlaz/mapa"), choice.outputFolder);
  // The variants are stored as words, matching the comparison with "sound" that LoadCorpusChoice
  // makes.
  const auto variant = [](bool sound) { return sound ? QStringLiteral("sound") : QStringLiteral("faithful"); };
  stored.setValue(QStringLiteral("inacica/naivni_bayes"), variant(choice.sound[0]));
  stored.setValue(QStringLiteral("inacica/knn"), variant(choice.sound[1]));
  // sync writes the file now, so the status checked next reports this write and not a later one.
  stored.sync();
  return stored.status() == QSettings::NoError;
}
