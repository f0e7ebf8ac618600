#include "ui_test_support.h"

#include <QFile>

#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "ui/qt_text.h"

CTempWorkDir::CTempWorkDir() : m_previous(QDir::currentPath()) {
  if (m_dir.isValid()) QDir::setCurrent(m_dir.path());
}

CTempWorkDir::~CTempWorkDir() { QDir::setCurrent(m_previous); }

void WriteBytes(const QString& name, std::string_view bytes) {
  QFile file(name);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ReadBytes(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

void WriteTinyCorpus() {
  WriteBytes("MedlineTrainingK31.txt",
             ".I 1\n.C\nK1\n.W\nheart valve heart cardiac\n"
             ".I 2\n.C\nK1\n.W\nheart cardiac artery\n"
             ".I 3\n.C\nK2\n.W\nliver renal kidney liver\n"
             ".I 4\n.C\nK1;K2;\n.W\nheart kidney renal\n");
  WriteBytes("MedlineTestK31.txt",
             ".I 11\n.C\nK1\n.W\nheart cardiac valve\n"
             ".I 12\n.C\nK2\n.W\nkidney liver renal\n"
             ".I 13\n.C\nK2\n.W\nunknown words only\n");
  WriteBytes("english.stop.txt", "the\nof\nand\n");
}

void CRecordingViewer::Record(const QString& kind, const void* shown) {
  const bool learned = QFile::exists(QString::fromLatin1(CBayesModel::kDiagnosticsFile)) ||
                       QFile::exists(QString::fromLatin1(CKnnModel::kDiagnosticsFile));
  m_events.push_back({kind, shown, learned, QFile::exists(QString::fromLatin1(CClassificationResults::kResultsFile))});
}

void CRecordingViewer::ShowLearned(const CBayesModel& model) { Record("bayes-learned", &model); }
void CRecordingViewer::ShowLearned(const CKnnModel& model) { Record("knn-learned", &model); }
void CRecordingViewer::ShowResults(const CClassificationResults& results) { Record("results", &results); }

QString Cp(std::string_view cp1250) { return ToQt(cp1250); }
