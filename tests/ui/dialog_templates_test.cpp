// Every window keeps the proportions of its template, and none of its
// captions is cut off or reaches outside it.

#include <QAbstractButton>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>
#include <functional>
#include <memory>

#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"
#include "ui/analysis_dialogs.h"
#include "ui/dialog_units.h"
#include "ui/main_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/ms_chart.h"
#include "ui/progress_dialog.h"
#include "ui_test_support.h"

using Factory = std::function<std::unique_ptr<QWidget>()>;
Q_DECLARE_METATYPE(Factory)

namespace {

CQuietServices g_services;
CPostavke g_settings;
CBayesModel g_bayes;
CKnnModel g_knn;
CClassificationResults g_results;

// Controls whose text does not fit them, or that reach outside the window.
QStringList CutOff(QWidget& window) {
  QStringList cut;
  for (QObject* child : window.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isWindow() || widget->objectName().startsWith("qt_")) continue;
    if (!window.rect().contains(widget->geometry())) cut << widget->objectName() + " outside";
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) text = group->title();
    if (!text.isEmpty() && widget->sizeHint().width() > widget->width())
      cut << widget->objectName() + " " + text;
  }
  return cut;
}

}  // namespace

class DialogTemplatesTest : public QObject {
  Q_OBJECT

 private slots:
  void windowsKeepTheirTemplates_data() {
    QTest::addColumn<Factory>("make");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    const CUiServices lent = g_services.Lend();
    QTest::newRow("main 136") << Factory([lent] { return std::make_unique<CMainDialog>(lent); }) << 339 << 447;  // the template and the folder group below it
    QTest::newRow("about 100") << Factory([] { return std::make_unique<CAboutDialog>(); }) << 235 << 95;
    QTest::newRow("naive Bayes menu 137")
        << Factory([lent] { return std::make_unique<CBayesMenuDialog>(g_settings, lent); }) << 258 << 217;
    QTest::newRow("k-NN menu 138") << Factory([lent] { return std::make_unique<CKnnMenuDialog>(g_settings, lent); })
                                   << 286 << 239;
    QTest::newRow("progress 129") << Factory([] { return std::make_unique<CProgressDialog>(); }) << 253 << 115;
    QTest::newRow("naive Bayes learned 130")
        << Factory([] { return std::make_unique<CBayesLearnedDialog>(g_bayes); }) << 562 << 454;
    QTest::newRow("k-NN learned 132") << Factory([] { return std::make_unique<CKnnLearnedDialog>(g_knn); }) << 556
                                      << 265;
    QTest::newRow("results 134") << Factory([] { return std::make_unique<CResultsDialog>(g_results); }) << 518 << 385;
  }
  void windowsKeepTheirTemplates() {
    QFETCH(Factory, make);
    QFETCH(int, width);
    QFETCH(int, height);
    CTempWorkDir dir;
    WriteTinyCorpus();
    const std::unique_ptr<QWidget> window = make();
    // Dialog units of the dialog's own font: a quarter and an eighth of its
    // average character.
    const QSize base = DialogBaseUnits(window->font());
    const QSize templateSize = DialogUnitsToPixels(QRect(0, 0, width, height), base).size();
    if (qobject_cast<CMSChart*>(window->findChild<CMSChart*>()) == nullptr) {
      QCOMPARE(window->size(), templateSize);
      QCOMPARE(window->minimumSize(), window->maximumSize());  // fixed, like a template
      QCOMPARE(CutOff(*window), QStringList());
      return;
    }
    // An analysis window: the template's size where the screen has room,
    // resizable, with a close box, and within a 1366 by 768 screen.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    QVERIFY(window->size() == templateSize || window->height() < templateSize.height() ||
            window->width() < templateSize.width());
    QVERIFY(window->width() <= std::max(templateSize.width(), room.width()));
    QVERIFY(window->minimumSize().width() < window->maximumSize().width());
    QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(templateSize.width() + 16 <= 1366 && window->minimumHeight() + 48 <= 768);
    window->show();
    window->resize(templateSize);
    QCOMPARE(CutOff(*window), QStringList());
    // Charts grow with the window.
    CMSChart* chart = window->findChild<CMSChart*>();
    const QSize before = chart->size();
    window->resize(templateSize * 5 / 4);
    QVERIFY(chart->width() > before.width() && chart->height() > before.height());
  }
};

QTEST_MAIN(DialogTemplatesTest)
#include "dialog_templates_test.moc"
