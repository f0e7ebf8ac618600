// Keys and closing of the settings dialog: Enter presses only the focused
// push button, and closing with settings that were not saved asks first.

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QWindow>
#include <QtTest>

#include "settings/settings_file.h"
#include "ui/main_dialog.h"
#include "ui_test_support.h"

namespace {

// A key as the window system delivers it to the focused control.
void PressInWindow(QWidget& control, Qt::Key key) {
  control.setFocus();
  QTest::keyClick(control.window()->windowHandle(), key);
}

// The settings dialog shown in a fresh working folder, its close question
// answered with `answer` and counted in `asked`.
struct SShownDialog {
  explicit SShownDialog(CMainDialog::ECloseAnswer answer) : dialog(services.Lend()) {
    dialog.SetCloseQuestion([this, answer] {
      ++asked;
      return answer;
    });
    dialog.show();
  }
  CTempWorkDir dir;
  CQuietServices services;
  CMainDialog dialog;
  int asked = 0;
};

}  // namespace

class MainDialogKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void enterOnAControlKeepsTheWindowOpen_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    for (const char* name : {"IDC_1052", "IDC_1083", "IDC_1066", "IDC_1064", "IDC_1084"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1 Return").arg(name))) << QString::fromLatin1(name) << int(Qt::Key_Return);
      QTest::newRow(qPrintable(QStringLiteral("%1 Enter").arg(name))) << QString::fromLatin1(name) << int(Qt::Key_Enter);
    }
  }
  void enterOnAControlKeepsTheWindowOpen() {
    QFETCH(QString, control);
    QFETCH(int, key);
    SShownDialog shown(CMainDialog::ECloseAnswer::Discard);
    CMainDialog& dialog = shown.dialog;
    const int& asked = shown.asked;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    PressInWindow(*dialog.findChild<QWidget*>(control), Qt::Key(key));
    QVERIFY(dialog.isVisible());
    QCOMPARE(asked, 0);
    // On "Zatvori" itself Enter closes, unchanged settings without asking.
    PressInWindow(Get<QPushButton>(dialog, "IDOK"), Qt::Key(key));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  // Changed and not saved: "Zatvori", Escape and the close box ask; "Odustani"
  // stays, "Spremi" writes the file and closes, closing without saving
  // writes nothing. Saved settings close without a question.
  void closingWithUnsavedSettingsAsks_data() {
    QTest::addColumn<int>("how");  // 0 Zatvori, 1 Escape, 2 close box
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<bool>("saved");
    using A = CMainDialog::ECloseAnswer;
    QTest::newRow("Zatvori, save") << 0 << int(A::Save) << false << true;
    QTest::newRow("Zatvori, stay") << 0 << int(A::Stay) << true << false;
    QTest::newRow("Escape, discard") << 1 << int(A::Discard) << false << false;
    QTest::newRow("Escape, stay") << 1 << int(A::Stay) << true << false;
    QTest::newRow("close box, save") << 2 << int(A::Save) << false << true;
  }
  void closingWithUnsavedSettingsAsks() {
    QFETCH(int, how);
    QFETCH(int, answer);
    QFETCH(bool, staysOpen);
    QFETCH(bool, saved);
    SShownDialog shown{CMainDialog::ECloseAnswer(answer)};
    CMainDialog& dialog = shown.dialog;
    const int& asked = shown.asked;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.Unsaved());
    Get<QSlider>(dialog, "IDC_1064").setValue(9);
    Get<QCheckBox>(dialog, "IDC_1063").click();
    QVERIFY(dialog.Unsaved());
    if (how == 0)
      Get<QPushButton>(dialog, "IDOK").click();
    else if (how == 1)
      QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    else
      dialog.close();
    QCOMPARE(asked, 1);
    QCOMPARE(dialog.isVisible(), staysOpen);
    QCOMPARE(QFile::exists(kSettingsFileName), saved);
    if (saved) {
      QCOMPARE(ReadBytes(QString::fromLatin1(kSettingsFileName)).size(), size_t{83});
      QCOMPARE(dialog.Settings().m_nK, int16_t{9});
    }
    if (staysOpen) {
      // Saved now: closing asks no more.
      Get<QPushButton>(dialog, "IDC_1000").click();
      Get<QPushButton>(dialog, "IDOK").click();
      QCOMPARE(asked, 1);
      QVERIFY(!dialog.isVisible());
    }
  }
};

QTEST_MAIN(MainDialogKeysTest)
#include "main_dialog_keys_test.moc"
