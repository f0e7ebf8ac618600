/*
 * Test helpers for the UI tests: a scoped temporary working directory, byte-level file writes and
 * reads, generators of Medline-format corpora, and recording fakes. The fakes stand in for the
 * progress view and the analysis viewer and keep what a job showed so tests can inspect it
 * afterwards. All file helpers use relative names, so they act inside whatever CTempWorkDir made
 * current.
 */
#include "ui_test_support.h"

#include <QFile>

#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "ui/qt_text.h"

// m_previous is captured before the switch so the destructor can restore it; if the temporary
// directory could not be created, the working directory stays where it was.
CTempWorkDir::CTempWorkDir() : m_previous(QDir::currentPath()) {
  if (m_dir.isValid()) QDir::setCurrent(m_dir.path());
}

CTempWorkDir::~CTempWorkDir() { QDir::setCurrent(m_previous); }

void WriteBytes(const QString& name, std::string_view bytes) {
  QFile file(name);
  // A file that cannot be opened is silently left unwritten; Truncate makes each call replace
  // earlier content.
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ReadBytes(const QString& name) {
  QFile file(name);
  // A missing or unreadable file yields an empty string, the same as an empty file.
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

// Training and test files get identical text, since each record depends only on its index.
void WriteLargeCorpus(int records) {
  static const char* const kWords[] = {"heart", "valve", "cardiac", "artery", "liver", "renal", "kidney",
                                       "blood", "pressure", "tissue", "lung", "breath", "bone", "marrow"};
  static const char* const kCategories[] = {"K1", "K2", "K3", "K4", "K1;K2;", "K3;K4;"};
  for (const bool training : {true, false}) {
    std::string text;
    for (int i = 1; i <= records; ++i) {
      text += ".I " + std::to_string(i) + "\n.C\n" + kCategories[i % 6] + "\n.W\n";
      for (int line = 0; line < 4; ++line) {
        for (int w = 0; w < 12; ++w) {
          text += kWords[(i * 7 + line * 5 + w * (i % 5 + 1)) % 14];
          text += w == 11 ? '\n' : ' ';
        }
      }
    }
    WriteBytes(training ? "MedlineTrainingK31.txt" : "MedlineTestK31.txt", text);
  }
  WriteBytes("english.stop.txt", "the\nof\nand\n");
}

void CRecordingView::Open(QWidget* owner, std::function<void()> stop) {
  m_owner = owner;
  m_stop = std::move(stop);
  // m_opened counts only closed-to-open transitions, so a repeated Open while open does not count
  // again.
  if (!m_open) ++m_opened;
  m_open = true;
}

void CRecordingView::SetTexts(const QString& title, const QString& processLine, const QString& label,
                              const QString& status) {
  m_current = QStringList{title, processLine, label, status};
  // Consecutive identical text lines are kept once, while SetStatus below always appends.
  if (m_shown.isEmpty() || m_shown.back() != m_current.join(" | ")) m_shown << m_current.join(" | ");
  if (m_onUpdate) m_onUpdate(m_values.empty() ? 0 : m_values.back(), status, m_stop);
}

void CRecordingView::SetStatus(const QString& status) {
  // Before any SetTexts, m_current is empty, so the status is not stored and an empty line is
  // appended.
  if (m_current.size() == 4) m_current[3] = status;
  m_shown << m_current.join(" | ");
  if (m_onUpdate) m_onUpdate(m_values.empty() ? 0 : m_values.back(), status, m_stop);
}

void CRecordingView::SetValue(int permille) {
  m_values.push_back(permille);
  // value(3) gives an empty status until SetTexts has supplied four parts.
  if (m_onUpdate) m_onUpdate(permille, m_current.value(3), m_stop);
}

void CRecordingViewer::Record(const QString& kind, const void* shown) {
  // File existence is sampled at the moment of the call, relative to the current working
  // directory.
  const bool learned = QFile::exists(QString::fromLatin1(CBayesModel::kDiagnosticsFile)) ||
                       QFile::exists(QString::fromLatin1(CKnnModel::kDiagnosticsFile));
  m_events.push_back({kind, shown, learned, QFile::exists(QString::fromLatin1(CClassificationResults::kResultsFile))});
}

void CRecordingViewer::ShowLearned(const CBayesModel& model) { Record("bayes-learned", &model); }
void CRecordingViewer::ShowLearned(const CKnnModel& model) { Record("knn-learned", &model); }
void CRecordingViewer::ShowResults(const CClassificationResults& results) { Record("results", &results); }
void CRecordingViewer::ShowClassifyText(CClassifyTextDialog& dialog) {
  Record("classify-text", &dialog);
  if (m_classifyText) m_classifyText(dialog);
}
void CRecordingViewer::ShowWindow(QDialog& dialog) {
  Record("window", &dialog);
  if (m_window) m_window(dialog);
}
void CRecordingViewer::ShowEvaluation(const CEvaluation& evaluation) {
  m_evaluation = evaluation;
  // The recorded pointer is to the kept copy, not to the caller's object, which may not outlive
  // the call.
  Record("evaluation", &*m_evaluation);
}

QString Cp(std::string_view cp1250) { return ToQt(cp1250); }

std::unique_ptr<CAlgorithmMenuDialog> OpenMenu(bool knn, const CPostavke& settings, const CUiServices& services) {
  if (knn) return std::make_unique<CKnnMenuDialog>(settings, services);
  return std::make_unique<CBayesMenuDialog>(settings, services);
}
