// sortilo-screenshots CORPUS_DIR OUTPUT_DIR [PREFIX] [DATASET] [REUTERS_SGML_DIR]
//
// Walks through training and classification with both algorithms on the
// corpus in CORPUS_DIR (dataset 0 Reuters, 1 Medline, 2 Medline bez K31;
// the settings' default when left out), opening every window in turn, and
// saves a picture of each into OUTPUT_DIR as PREFIX + name + ".png"
// (QWidget::grab), the "Inačica" options of the improved variant included.
// Each menu then trains the improved variant and pictures the window of what
// it learned. With REUTERS_SGML_DIR (the reut2-*.sgm files), the import
// window imports them into CORPUS_DIR/uvoz and is pictured during the import
// (its progress window) and after it. Messages go to stderr instead of
// message boxes, so the walk never waits for anyone.

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "ui/analysis_dialogs.h"
#include "ui/app.h"
#include "ui/classify_text_dialog.h"
#include "ui/cross_validation_dialog.h"
#include "ui/document_list_dialog.h"
#include "ui/explanation_view.h"
#include "ui/sweep_dialog.h"
#include "ui/run_history_dialog.h"
#include "ui/sound_learned_dialog.h"
#include "ui/sound_options_dialog.h"
#include "ui/corpus_choice.h"
#include "ui/evaluation_dialog.h"
#include "ui/import_dialog.h"
#include "ui/main_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/ms_chart.h"
#include "ui/progress_dialog.h"
#include "ui/qt_text.h"

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class CTour {
 public:
  CTour(const QString& folder, const QString& prefix) : m_folder(folder), m_prefix(prefix) {}

  bool Save(QWidget& window, const QString& name) {
    Settle();
    const QString path = QDir(m_folder).filePath(m_prefix + name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    m_ok = m_ok && ok;
    return ok;
  }

  // Shows a dialog without blocking, pictures it and closes it.
  void Picture(QDialog& dialog, const QString& name) {
    dialog.show();
    Save(dialog, name);
    dialog.close();
  }

  bool ok() const { return m_ok; }

 private:
  QString m_folder;
  QString m_prefix;
  bool m_ok = true;
};

class CStderrMessages final : public IMessageSink {
 public:
  void ShowMessage(std::string_view text) override { std::fprintf(stderr, "message: %s\n", qPrintable(ToQt(text))); }
};

// Pictures the progress window once the bar has passed a third of the job
// (or at its end on a small corpus), while the job runs on.
class CPicturedProgress final : public IPassView {
 public:
  explicit CPicturedProgress(CTour& tour) : m_tour(tour) {}
  void SetName(const QString& name) { m_name = name; }
  void Open(QWidget* owner, std::function<void()> stop) override { m_view.Open(owner, std::move(stop)); }
  void SetTexts(const QString& a, const QString& b, const QString& c, const QString& d) override {
    m_view.SetTexts(a, b, c, d);
  }
  void SetStatus(const QString& status) override { m_view.SetStatus(status); }
  void SetValue(int permille) override {
    m_view.SetValue(permille);
    if (permille >= 333) Take();
  }
  void Close() override {
    Take();
    m_view.Close();
  }

 private:
  void Take() {
    if (m_view.Window() == nullptr || m_name.isEmpty()) return;
    // Saving turns the event loop, which may bring the next value here.
    const QString name = std::exchange(m_name, QString());
    m_tour.Save(*m_view.Window(), name);
  }
  CTour& m_tour;
  CProgressView m_view;
  QString m_name;
};

class CPicturedViewer final : public IAnalysisViewer {
 public:
  explicit CPicturedViewer(CTour& tour) : m_tour(tour) {}
  void SetPrefix(const QString& prefix) { m_prefix = prefix; }

  void ShowLearned(const CBayesModel& model) override {
    CBayesLearnedDialog dialog(model);
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_learned"));
  }
  void ShowLearned(const CKnnModel& model) override {
    QElapsedTimer timer;
    timer.start();
    CKnnLearnedDialog dialog(model);
    dialog.show();
    dialog.repaint();
    std::fprintf(stderr, "k-NN learned-data dialog: %lld ms to open and paint %d vectors\n",
                 static_cast<long long>(timer.elapsed()), dialog.Chart().RowCount());
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_learned"));
  }
  void ShowResults(const CClassificationResults& results) override {
    CResultsDialog dialog(results);
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_results"));
  }
  void ShowClassifyText(CClassifyTextDialog& dialog) override {
    // The first test document of the corpus, as a user would paste it.
    dialog.Text().setPlainText(m_sampleText);
    dialog.Classify();
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_classify_text"));
    dialog.Tabs().setCurrentIndex(1);
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_classify_text_explained"));
  }
  void SetSampleText(const QString& text) { m_sampleText = text; }
  void ShowWindow(QDialog& window) override {
    if (auto* sweep = qobject_cast<CSweepDialog*>(&window)) {
      // k from 1 to 15 for k-NN, the minimum occurrences 1 to 4 for naive Bayes.
      sweep->show();
      if (sweep->Varied().currentText().startsWith(QLatin1Char('k'))) {
        sweep->To().setValue(15);
      } else {
        sweep->To().setValue(4);
      }
      sweep->RunButton().click();
      m_tour.Picture(window, m_prefix + QStringLiteral("_sweep"));
    } else if (auto* folds = qobject_cast<CCrossValidationDialog*>(&window)) {
      folds->show();
      folds->RunButton().click();
      m_tour.Picture(window, m_prefix + QStringLiteral("_cross_validation"));
    } else if (qobject_cast<CSoundLearnedDialog*>(&window) != nullptr) {
      m_tour.Picture(window, m_prefix + QStringLiteral("_sound_learned"));
    } else if (auto* history = qobject_cast<CRunHistoryDialog*>(&window)) {
      // The two newest runs compared.
      if (history->Runs().rowCount() >= 2) {
        history->Runs().selectRow(0);
        history->Runs().setSelectionMode(QAbstractItemView::MultiSelection);
        history->Runs().selectRow(1);
        history->CompareButton().click();
      }
      m_tour.Picture(window, m_prefix + QStringLiteral("_history"));
    }
  }
  void ShowEvaluationWithDocuments(const CEvaluation& evaluation, const SEvaluationDocuments& documents) override {
    CEvaluationDialog dialog(evaluation);
    dialog.SetDocuments(documents);
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_evaluation"));
    if (auto* tabs = dialog.findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
    dialog.show();
    m_tour.Save(dialog, m_prefix + QStringLiteral("_confusion"));
    // The largest confusion's documents, the first of them opened, and for
    // k-NN its nearest neighbour.
    const auto largest = evaluation.Confusion().LargestConfusions(1);
    if (largest.empty()) return;
    const auto& names = evaluation.Confusion().Names();
    const auto at = [&names](const std::string& name) {
      return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const QModelIndex cell =
        dialog.Matrix().model()->index(at(largest.front().trueName), at(largest.front().decidedName));
    emit dialog.Matrix().clicked(cell);
    CDocumentListDialog* list = dialog.DocumentList();
    if (list == nullptr) return;
    m_tour.Save(*list, m_prefix + QStringLiteral("_documents"));
    list->Documents().setCurrentCell(0, 0);
    list->OpenButton().click();
    if (CDocumentViewDialog* document = list->LastOpened()) {
      m_tour.Save(*document, m_prefix + QStringLiteral("_document"));
      if (document->View().Neighbours().rowCount() > 0) {
        emit document->View().Neighbours().cellActivated(0, 0);
        if (CDocumentViewDialog* neighbour = document->LastOpened())
          m_tour.Save(*neighbour, m_prefix + QStringLiteral("_neighbour"));
      }
    }
    dialog.close();
  }
  void ShowEvaluation(const CEvaluation& evaluation) override {
    CEvaluationDialog dialog(evaluation);
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_evaluation"));
    if (auto* tabs = dialog.findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_confusion"));
  }

 private:
  CTour& m_tour;
  QString m_prefix;
  QString m_sampleText;
};

void Click(QWidget& dialog, const char* name) {
  if (auto* button = dialog.findChild<QAbstractButton*>(QLatin1String(name))) button->click();
}

int RunTour(const QString& folder, const QString& prefix, int dataset, const QString& sgml) {
  QDir().mkpath(folder);
  CTour tour(folder, prefix);
  CStderrMessages messages;
  CPicturedProgress progress(tour);
  CPicturedViewer viewer(tour);
  viewer.SetSampleText(QStringLiteral("Crude oil prices rose after OPEC ministers agreed to cut production.\n"
                                      "Oil companies raised the posted price of crude by one dollar a barrel."));
  const CUiServices services{&messages, &progress, &viewer};

  CMainDialog main(services);
  // The tour changes settings it never saves; closing does not ask.
  main.SetCloseQuestion([] { return CMainDialog::ECloseAnswer::Discard; });
  main.show();
  if (dataset >= 0) Click(main, dataset == 0 ? "IDC_1053" : dataset == 1 ? "IDC_1054" : "IDC_1055");
  tour.Save(main, QStringLiteral("main"));
  {
    CAboutDialog about;
    tour.Picture(about, QStringLiteral("about"));
  }
  {
    CImportDialog importer(services);
    if (sgml.isEmpty()) {
      tour.Picture(importer, QStringLiteral("import"));
    } else {
      // Reuters-21578 as the user imports it: the format, the 22 files, a
      // folder of its own.
      if (auto* format = importer.findChild<QComboBox*>(QStringLiteral("format"))) format->setCurrentIndex(2);
      const QDir source(sgml);
      QStringList files;
      for (const QString& name : source.entryList({QStringLiteral("reut2-*.sgm")}, QDir::Files, QDir::Name))
        files << source.filePath(name);
      importer.AddSources(files);
      importer.SetOutputFolder(QDir::current().filePath(QStringLiteral("uvoz")));
      importer.show();
      progress.SetName(QStringLiteral("import_progress"));
      importer.RunImport();
      tour.Picture(importer, QStringLiteral("import"));
    }
  }

  main.SetMenuRunner([&](int algorithm, const CPostavke& settings, const CUiServices& lent) {
    const QString name = algorithm == 0 ? QStringLiteral("bayes") : QStringLiteral("knn");
    viewer.SetPrefix(name);
    std::unique_ptr<CAlgorithmMenuDialog> menu;
    if (algorithm == 0)
      menu = std::make_unique<CBayesMenuDialog>(settings, lent);
    else
      menu = std::make_unique<CKnnMenuDialog>(settings, lent);
    menu->show();
    tour.Save(*menu, name + QStringLiteral("_menu_opened"));
    {
      // "Inačica" with the improved variant chosen, at its defaults.
      CSoundOptionsDialog variant(algorithm == 1, true, SSoundOptions{}, menu.get());
      tour.Picture(variant, name + QStringLiteral("_variant_options"));
    }
    progress.SetName(name + QStringLiteral("_progress_training"));
    Click(*menu, "IDC_1072");
    progress.SetName(name + QStringLiteral("_progress_classification"));
    Click(*menu, "IDC_1074");
    tour.Save(*menu, name + QStringLiteral("_menu_classified"));
    Click(*menu, "evaluationButton");
    Click(*menu, "classifyTextButton");
    Click(*menu, "crossValidationButton");
    Click(*menu, "sweepButton");
    Click(*menu, "historyButton");
    // The improved variant at its defaults: its training ends in the window
    // of what it learned.
    menu->SetVariant(true, SSoundOptions{});
    Click(*menu, "IDC_1072");
    menu->accept();
  });

  Click(main, "IDC_1071");
  Click(main, "IDC_1012");
  Click(main, "IDC_1052");
  Click(main, "IDC_1012");
  main.close();
  return tour.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ConfigureApplication(app);
  // The walk starts from the working directory and the named corpora, not
  // from the corpus the user chose last.
  QStandardPaths::setTestModeEnabled(true);
  QFile::remove(CorpusChoiceFile());
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 3) {
    std::fprintf(stderr, "usage: sortilo-screenshots CORPUS_DIR OUTPUT_DIR [PREFIX] [DATASET]\n");
    return 1;
  }
  const QString output = QDir(arguments.at(2)).absolutePath();
  if (!QDir::setCurrent(arguments.at(1))) {
    std::fprintf(stderr, "sortilo-screenshots: cannot change into %s\n", qPrintable(arguments.at(1)));
    return 2;
  }
  const QString prefix = arguments.size() > 3 ? arguments.at(3) : QString();
  const int dataset = arguments.size() > 4 ? arguments.at(4).toInt() : -1;
  const QString sgml = arguments.size() > 5 ? QDir(arguments.at(5)).absolutePath() : QString();
  return RunTour(output, prefix, dataset, sgml);
}
