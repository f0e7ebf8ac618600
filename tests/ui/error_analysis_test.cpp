// Error analysis in "Evaluacija", driven as a user drives it: the window
// runs in its own modal loop, and clicks arrive through the window system at
// the positions of a confusion cell, a category row, a listed document and
// a neighbour.

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "settings/postavke.h"
#include "ui/analysis_dialogs.h"
#include "ui/classify_text_dialog.h"
#include "ui/document_list_dialog.h"
#include "ui/evaluation_dialog.h"
#include "ui/explanation_view.h"
#include "ui/menu_dialogs.h"
#include "ui_test_support.h"

namespace {

// A click as the window system delivers it: into the widget's window at
// `at` (the widget's centre by default), where a modal window would block it.
void ClickThroughWindow(QWidget& widget, std::optional<QPoint> at = {}) {
  QWidget* window = widget.window();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  // The click goes to the native window rather than to the widget, so Qt dispatches it as it would
  // a real click: to whatever lies at that point, and only if no modal window blocks it. Waiting
  // for exposure first makes sure `windowHandle()` exists and the window can take input. The point
  // is mapped from the widget's coordinates into the window's.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, at.value_or(widget.rect().center())));
}

void ClickCell(QAbstractItemView& view, int row, int column) {
  const QRect cell = view.visualRect(view.model()->index(row, column));
  // Scrolling comes first, and the rectangle is then taken again: `visualRect` of a cell outside
  // the visible part lies outside the viewport, so a click there would hit nothing.
  view.scrollTo(view.model()->index(row, column));
  ClickThroughWindow(*view.viewport(), view.visualRect(view.model()->index(row, column)).center());
  Q_UNUSED(cell);
}

// Clicks the centre of the tab's rectangle on the bar, so the tab changes through the same mouse
// path a user's click takes.
void ClickTab(QTabWidget& tabs, int index) {
  QTabBar& bar = *tabs.tabBar();
  ClickThroughWindow(bar, bar.tabRect(index).center());
}

// Runs `body` inside the modal loop of the window that `open` opens, and
// closes that window afterwards.
void InModalLoop(const std::function<void(QDialog&)>& body, const std::function<void()>& open) {
  // Set only by the queued call below. It stays false if no modal widget was active when that call
  // ran, and then the check after `open()` fails.
  bool ran = false;
  // A zero-delay timer fires only once an event loop runs. Queued before `open()`, it runs inside
  // the modal `exec` that `open()` starts, so `activeModalWidget` is the window `open()` just
  // showed.
  QTimer::singleShot(0, qApp, [body, &ran] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    ran = true;
    // A failing `QVERIFY` inside `body` only returns from `body`. The `done` call after it still
    // ends the modal loop, so `open()` returns and the failure is reported.
    body(*dialog);
    dialog->done(QDialog::Rejected);
  });
  open();
  QVERIFY(ran);
}

// The listed document at `row` opened with "Otvori dokument".
CDocumentViewDialog* OpenListed(CDocumentListDialog& list, int row) {
  // Selects the row by clicking its first cell, then presses "Otvori dokument"; `LastOpened` gives
  // the window that press opened, or null.
  ClickCell(list.Documents(), row, 0);
  ClickThroughWindow(list.OpenButton());
  return list.LastOpened();
}

QStringList Numbers(const CDocumentListDialog& list) {
  QStringList numbers;
  // Turned into strings so a whole list can be compared with one `QCOMPARE` against a
  // `QStringList`.
  for (const int32_t n : list.Numbers()) numbers << QString::number(n);
  return numbers;
}

}  // namespace

// Each test reaches the evaluation, document and explanation windows through clicks at cell, tab
// and button positions in their own windows. The windows that run modally are checked from inside
// their loops via `InModalLoop`.
class ErrorAnalysisTest : public QObject {
  Q_OBJECT
 private slots:
  void aClickOnAConfusionCellListsExactlyItsDocuments() {
    // 1 K1→K1, 2 and 3 K2→K1, 4 K2→K2, 5 K1→K1;K2 (a tie), 6 K2→none,
    // 7 K1;K2→K1 (two true names: in no cell).
    SEvaluationDocuments documents;
    // Each pair is true names first, decided names second; document numbers follow the order, from
    // 1.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"K1"}, {"K1"}}, {{"K2"}, {"K1"}}, {{"K2"}, {"K1"}},        {{"K2"}, {"K2"}},
        {{"K1"}, {"K1", "K2"}}, {{"K2"}, {}}, {{"K1", "K2"}, {"K1"}}};
    std::vector<SRecordText> texts;
    for (size_t i = 0; i < cases.size(); ++i) {
      SDocumentPrediction document;
      document.number = static_cast<int32_t>(i + 1);
      document.trueNames = cases[i].first;
      document.decided = cases[i].second;
      documents.predictions.documents.push_back(document);
      // The text holds line breaks; the list's preview below shows them joined by spaces, without
      // the trailing one.
      texts.push_back({document.number, "Text of document " + std::to_string(i + 1) + "\nsecond line\n"});
    }
    documents.texts = CRecordTexts(std::move(texts));
    // The category list given to `Evaluate` fixes the order of the matrix rows and of the first
    // two columns.
    CEvaluationDialog dialog(CEvaluation::Evaluate(documents.predictions, {"K1", "K2"}));
    dialog.SetDocuments(documents);
    InModalLoop(
        [&](QDialog&) {
          // Tab 1 holds the confusion matrix.
          ClickTab(*dialog.findChild<QTabWidget*>(), 1);
          // Columns K1, K2, then "više" and "nijedna".
          const struct {
            int row, column;
            QStringList numbers;
          } cells[] = {{1, 0, {"2", "3"}}, {0, 0, {"1"}}, {1, 1, {"4"}}, {0, 2, {"5"}}, {1, 3, {"6"}}, {0, 1, {}}};
          for (const auto& cell : cells) {
            ClickCell(dialog.Matrix(), cell.row, cell.column);
            QVERIFY(dialog.DocumentList() != nullptr);
            QCOMPARE(Numbers(*dialog.DocumentList()), cell.numbers);
            // Each click replaces the list, so its row count must match exactly that cell's
            // documents.
            QCOMPARE(dialog.DocumentList()->Documents().rowCount(), cell.numbers.size());
          }
          // The list shows number, true categories, decision and the first words.
          ClickCell(dialog.Matrix(), 1, 0);
          CDocumentListDialog& list = *dialog.DocumentList();
          QCOMPARE(list.Documents().item(1, 1)->text(), QStringLiteral("K2"));
          QCOMPARE(list.Documents().item(1, 2)->text(), QStringLiteral("K1"));
          QCOMPARE(list.Documents().item(1, 3)->text(), QStringLiteral("Text of document 3 second line"));
          // Opened without a classifier: the text, nothing coloured.
          CDocumentViewDialog* view = OpenListed(list, 1);
          QVERIFY(view != nullptr);
          // With no classifier behind the window the header still names the true categories and
          // the decision.
          QVERIFY(view->Header().text().contains(QStringLiteral("Dokument 3. Prave kategorije: K2. Odluka: K1.")));
          QVERIFY(view->View().Text().toPlainText().contains(QStringLiteral("Text of document 3\nsecond line")));

          // A category row lists its true and decided documents.
          ClickTab(*dialog.findChild<QTabWidget*>(), 0);
          // Row 0 of the table is K1. It lists every document with K1 among its true or decided
          // names: 1, 2, 3 and 5 by decision, 7 by its true names. Documents 4 and 6 touch only
          // K2.
          ClickCell(dialog.Table(), 0, 0);
          QCOMPARE(Numbers(*dialog.DocumentList()), (QStringList{"1", "2", "3", "5", "7"}));
        },
        [&] { dialog.exec(); });
  }

  // Twelve long names would make the categories column wider than the table. A scroll bar maximum
  // of 0 means the columns were fitted, with the whole list left in the tool tip.
  void aNeighbourOfManyCategoriesFitsItsTableWidth() {
    SExplanation explanation;
    explanation.knn = explanation.sound = true;
    explanation.decided = "K1";
    SNeighbour neighbour;
    neighbour.number = 7;
    for (int i = 0; i < 12; ++i) neighbour.categories.push_back("a-rather-long-category-name-" + std::to_string(i));
    neighbour.closeness = 0.5;
    neighbour.vote = 0.25;
    explanation.neighbours = {neighbour};
    CExplanationView view;
    view.resize(700, 500);
    view.ShowExplained("text", explanation, false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTableWidget& table = view.Neighbours();
    // Lets pending layout events run so the column widths and scroll range are final before they
    // are read.
    QCoreApplication::processEvents();
    QCOMPARE(table.horizontalScrollBar()->maximum(), 0);
    QVERIFY(table.item(0, 1)->toolTip().endsWith(QStringLiteral("a-rather-long-category-name-11")));
    // The numbers stay readable whole beside the shortened categories.
    for (int column : {0, 2, 3})
      QVERIFY(table.columnWidth(column) >= table.fontMetrics().horizontalAdvance(table.item(0, column)->text()));
  }

  void documentsOfARunOpenWithTheirWordsAndNeighbours_data() {
    QTest::addColumn<bool>("knn");
    QTest::newRow("naive Bayes") << false;
    QTest::newRow("k-NN") << true;
  }
  // Runs the tiny corpus through the menu, then checks the evaluation window, once per algorithm.
  void documentsOfARunOpenWithTheirWordsAndNeighbours() {
    QFETCH(bool, knn);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CRecordingMessages messages;
    CRecordingView progress;
    CModalAnalysisViewer viewer;
    CPostavke settings;
    // The learned and results windows are switched off, so the runs below open none of them.
    settings.m_bNbShowLearned = settings.m_bKnnShowLearned = false;
    settings.m_bNbShowResults = settings.m_bKnnShowResults = false;
    const CUiServices services{&messages, &progress, &viewer, &messages};
    std::unique_ptr<CAlgorithmMenuDialog> menu;
    if (knn) menu = std::make_unique<CKnnMenuDialog>(settings, services);
    else menu = std::make_unique<CBayesMenuDialog>(settings, services);
    menu->show();
    menu->findChild<QPushButton*>(QStringLiteral("IDC_1072"))->click();
    // After `IDC_1072` and then `IDC_1074` the menu's evaluation button can be used.
    menu->findChild<QPushButton*>(QStringLiteral("IDC_1074"))->click();
    QVERIFY(messages.m_messages.empty());
    bool seen = false;
    InModalLoop(
        [&](QDialog& window) {
          auto* dialog = qobject_cast<CEvaluationDialog*>(&window);
          QVERIFY(dialog != nullptr);
          ClickTab(*dialog->findChild<QTabWidget*>(), 1);
          // Document 11 (K1, "heart cardiac valve") is decided K1 by both.
          ClickCell(dialog->Matrix(), 0, 0);
          QVERIFY(dialog->DocumentList() != nullptr);
          QCOMPARE(Numbers(*dialog->DocumentList()), QStringList{"11"});
          CDocumentViewDialog* view = OpenListed(*dialog->DocumentList(), 0);
          QVERIFY(view != nullptr);
          QVERIFY(QTest::qWaitForWindowExposed(view));
          CExplanationView& explained = view->View();
          QVERIFY(explained.Text().toPlainText().contains(QStringLiteral("heart cardiac valve")));
          QVERIFY2(explained.Coloured(true).contains(QStringLiteral("heart")),
                   qPrintable(explained.Coloured(true).join(',')));
          QVERIFY(explained.Legend().text().contains(QStringLiteral("drugoj najboljoj kategoriji")));
          QVERIFY(explained.Words().rowCount() > 0);
          // The neighbours table is shown for k-NN only.
          QCOMPARE(explained.Neighbours().isVisible(), knn);
          if (knn) {
            // Its nearest training documents, each of which opens.
            QVERIFY(explained.Neighbours().rowCount() > 0);
            ClickCell(explained.Neighbours(), 0, 0);
            // Becomes null if Return closed and deleted the window, which the check below would
            // catch.
            QPointer<CDocumentViewDialog> stays(view);
            // Return goes to the window with the first neighbour selected; it should open that
            // neighbour.
            QTest::keyClick(view->windowHandle(), Qt::Key_Return);
            QVERIFY(stays != nullptr && view->isVisible());  // Enter opens, it does not close
            CDocumentViewDialog* neighbour = view->LastOpened();
            QVERIFY(neighbour != nullptr);
            QVERIFY2(neighbour->Header().text().startsWith(QStringLiteral("Dokument za učenje ")), qPrintable(neighbour->Header().text()));
            QVERIFY(!neighbour->View().Text().toPlainText().trimmed().isEmpty());
            QVERIFY(neighbour->View().Coloured(true).contains(QStringLiteral("heart")));
          }
          // A confusion: explained against the document's true category.
          const auto& names = dialog->Evaluation().Confusion().Names();
          auto* model = dialog->Matrix().model();
          // Columns stop at the category count, so the "više" and "nijedna" columns are skipped. A
          // zero count in `Qt::UserRole` means an empty cell.
          for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < static_cast<int>(names.size()); ++c) {
              if (r == c || model->data(model->index(r, c), Qt::UserRole).toInt() == 0) continue;
              ClickCell(dialog->Matrix(), r, c);
              CDocumentListDialog& list = *dialog->DocumentList();
              // The list holds exactly as many documents as the cell's count.
              QCOMPARE(list.Documents().rowCount(), model->data(model->index(r, c), Qt::UserRole).toInt());
              CDocumentViewDialog* wrong = OpenListed(list, 0);
              QVERIFY(wrong != nullptr);
              // An off-diagonal cell's document is explained against its true category, the row's
              // name.
              QVERIFY2(wrong->View().Legend().text().contains(QStringLiteral("pravoj kategoriji <b>%1</b>")
                                                                   .arg(QString::fromStdString(names[static_cast<size_t>(r)]))),
                       qPrintable(wrong->View().Legend().text()));
              seen = true;
            }
          }
        },
        [&] { menu->findChild<QPushButton*>(QStringLiteral("evaluationButton"))->click(); });
    // Fails if no confusion cell was found, so the legend check above did run.
    QVERIFY(seen);
  }

  void aTypedTextShowsTheSameColouredView_data() {
    QTest::addColumn<bool>("knn");
    QTest::newRow("naive Bayes") << false;
    QTest::newRow("k-NN") << true;
  }
  void aTypedTextShowsTheSameColouredView() {
    QFETCH(bool, knn);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CRecordingMessages messages;
    CRecordingView progress;
    CModalAnalysisViewer viewer;
    CPostavke settings;
    // Only the learned windows are switched off; no classification run happens here.
    settings.m_bNbShowLearned = settings.m_bKnnShowLearned = false;
    const CUiServices services{&messages, &progress, &viewer, &messages};
    std::unique_ptr<CAlgorithmMenuDialog> menu;
    if (knn) menu = std::make_unique<CKnnMenuDialog>(settings, services);
    else menu = std::make_unique<CBayesMenuDialog>(settings, services);
    menu->show();
    // Trains only, which is enough for "Tekst..." to work.
    menu->findChild<QPushButton*>(QStringLiteral("IDC_1072"))->click();
    InModalLoop(
        [&](QDialog& window) {
          auto* dialog = qobject_cast<CClassifyTextDialog*>(&window);
          QVERIFY(dialog != nullptr);
          dialog->Text().setPlainText(QStringLiteral("A Heart valve, and the renal artery."));
          ClickThroughWindow(*dialog->findChild<QPushButton*>(QStringLiteral("classify")));
          QVERIFY(dialog->Decision().startsWith(QStringLiteral("Odluka: K1")));
          // Tab 1 shows the coloured explanation of the decision.
          ClickTab(dialog->Tabs(), 1);
          CExplanationView& explained = dialog->Explanation();
          QVERIFY(explained.isVisible());
          QVERIFY(explained.Text().toPlainText().contains(QStringLiteral("A Heart valve, and the renal artery.")));
          QVERIFY2(explained.Coloured(true).contains(QStringLiteral("heart")), qPrintable(explained.Coloured(true).join(',')));
          QVERIFY(explained.Legend().text().contains(QStringLiteral("odluci <b>K1</b>")));
          QCOMPARE(explained.Neighbours().isVisible(), knn);
          if (knn) {
            ClickCell(explained.Neighbours(), 0, 0);
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            // The neighbour opened by Return is a child of the text dialog, so `findChild` finds
            // it there.
            auto* neighbour = dialog->findChild<CDocumentViewDialog*>();
            QVERIFY(neighbour != nullptr);
            QVERIFY(!neighbour->View().Text().toPlainText().trimmed().isEmpty());
          }
        },
        [&] { menu->findChild<QPushButton*>(QStringLiteral("classifyTextButton"))->click(); });
  }
};

// The generated `main` creates the application object and runs each private slot in turn; the
// `.moc` include is needed because the `Q_OBJECT` class lives in this `.cpp` file.
QTEST_MAIN(ErrorAnalysisTest)
#include "error_analysis_test.moc"
