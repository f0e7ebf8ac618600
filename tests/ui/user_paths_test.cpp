// What the user does beside the faithful menus, the way the user does it:
// mouse clicks through the window system into the application's own modal
// loops (the menu as "Pokreni odabrani klasifikator" opens it, the variant
// dialog, the learned-data window, the folder dialog).
//  - the improved variant chosen and saved in "Inačica..." is confirmed with
//    the full path, also at its defaults, and the menu opens on it again,
//    in the same main window and in the next one;
//  - its training opens a window of what it learned;
//  - the output folder picked in the main window takes the learned file,
//    the menu names it in full, and the next main window shows it again,
//    with "postavke.data" untouched;
//  - an options file of the improved variant that cannot be read is named,
//    with the reason, when the options window or the menu reads it.

#include <QApplication>
#include <QCheckBox>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "bayes/bayes_model.h"
#include "settings/sound_options.h"
#include "ui/corpus_choice.h"
#include "ui/main_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/sound_learned_dialog.h"
#include "ui_test_support.h"

namespace {

// A click as the window system delivers it, into the widget's window at
// `at` in the widget (its centre when left out).
void ClickThroughWindow(QWidget& widget, std::optional<QPoint> at = std::nullopt) {
  QWidget* window = widget.window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    widget.mapTo(window, at.value_or(widget.rect().center())));
}

// A radio button or check box clicked on its indicator.
void ClickIndicator(QWidget& widget) { ClickThroughWindow(widget, QPoint(6, widget.height() / 2)); }

template <typename T>
T& Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(QLatin1String(name));
  if (child == nullptr) qFatal("no %s", name);
  return *child;
}

QPushButton& ButtonWithText(QWidget& parent, const QString& text) {
  for (QPushButton* button : parent.findChildren<QPushButton*>())
    if (button->text() == text) return *button;
  qFatal("no button %s", qPrintable(text));
}

// Runs `body` in the modal loop of the window that `open` opens; the body
// closes that window as the user would (a window still open afterwards is
// closed, so that a failing body cannot hang the test).
void InModalLoop(const std::function<void(QDialog&)>& body, const std::function<void()>& open) {
  QTimer::singleShot(0, qApp, [body] {
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    body(*dialog);
    if (dialog != nullptr && dialog->isVisible()) dialog->done(QDialog::Rejected);
  });
  open();
}

void CopyDemoCorpus() {
  for (const char* file : {"ReutersTraining.txt", "ReutersTest.txt", "english.stop.txt"})
    QVERIFY(QFile::copy(QStringLiteral(SORTILO_DEMO_DIR "/") + QLatin1String(file), QLatin1String(file)));
}

// The main window shown as the program shows it (closing it discards).
bool ShowMainWindow(CMainDialog& main) {
  main.SetCloseQuestion([] { return CMainDialog::ECloseAnswer::Discard; });
  main.show();
  return QTest::qWaitForWindowExposed(&main);
}

// Reuters and naive Bayes picked with the mouse.
void ChooseReutersAndBayes(CMainDialog& main) {
  ClickIndicator(Child<QRadioButton>(main, "IDC_1053"));
  ClickIndicator(Child<QRadioButton>(main, "IDC_1071"));
}

QString Native(const QString& path) { return QDir::toNativeSeparators(QDir(path).absolutePath()); }

}  // namespace

class UserPathsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() { QFile::remove(CorpusChoiceFile()); }

  void improvedVariantIsSavedRememberedAndShowsWhatItLearned() {
    CTempWorkDir dir;
    CopyDemoCorpus();
    CQuietServices services;
    QStringList figures;
    int categoryRows = -1;
    QString windowTitle;
    // The learned-data window runs modally, as the application runs it, and
    // is closed with its OK button.
    services.viewer.m_window = [&](QDialog& window) {
      QTimer::singleShot(0, &window, [&] {
        if (auto* learned = qobject_cast<CSoundLearnedDialog*>(QApplication::activeModalWidget())) {
          windowTitle = learned->windowTitle();
          for (const auto& [label, value] : learned->Figures()) figures << label + QLatin1Char(' ') + value;
          categoryRows = learned->Categories().rowCount();
          ClickThroughWindow(ButtonWithText(*learned, QStringLiteral("OK")));
        }
      });
      window.exec();
    };

    bool soundAtFirst = true;
    bool soundAfterSave = false;
    bool sawTraining = false;
    {
      CMainDialog main(services.Lend());
      QVERIFY(ShowMainWindow(main));
      ChooseReutersAndBayes(main);
      InModalLoop(
          [&](QDialog& dialog) {
            auto& menu = static_cast<CAlgorithmMenuDialog&>(dialog);
            soundAtFirst = menu.SoundVariant();
            InModalLoop(
                [&](QDialog& options) {
                  ClickIndicator(Child<QRadioButton>(options, "sound"));
                  ClickThroughWindow(ButtonWithText(options, QStringLiteral("Spremi")));
                },
                [&] { ClickThroughWindow(Child<QPushButton>(menu, "variantButton")); });
            soundAfterSave = menu.SoundVariant();
            ClickThroughWindow(Child<QPushButton>(menu, "IDC_1072"));
            sawTraining = !windowTitle.isEmpty();
            ClickThroughWindow(Child<QPushButton>(menu, "IDOK"));
          },
          [&] { ClickThroughWindow(Child<QPushButton>(main, "IDC_1012")); });
      QVERIFY(!soundAtFirst);
      QVERIFY(soundAfterSave);
      QVERIFY(sawTraining);

      // "Spremi" wrote the options, at their defaults, and said where.
      const QString optionsFile = Native(QString::fromLatin1(kSoundOptionsFileName));
      QVERIFY(QFile::exists(optionsFile));
      QCOMPARE(services.notices.m_messages.size(), size_t{1});
      QVERIFY2(Cp(services.notices.m_messages.front()).contains(optionsFile),
               services.notices.m_messages.front().c_str());
      QVERIFY(!QFile::exists(QStringLiteral("postavke.data")));

      // The window of what the improved training learned.
      QCOMPARE(windowTitle, QStringLiteral("Naučeni podaci – poboljšana inačica"));
      const QString all = figures.join(QLatin1Char('\n'));
      QVERIFY2(all.contains(QRegularExpression(QStringLiteral("Klasifikator: \\S"))), qPrintable(all));
      QVERIFY2(all.contains(QRegularExpression(QStringLiteral("Riječi u rječniku: [1-9][0-9]*"))), qPrintable(all));
      QVERIFY2(all.contains(QRegularExpression(QStringLiteral("Unakrsna provjera: mikro F1 0\\.[0-9]{4}"))),
               qPrintable(all));
      QVERIFY(categoryRows > 1);
      QVERIFY(services.messages.m_messages.empty());

      // Reopened from the same main window, the menu is on the improved variant.
      bool soundReopened = false;
      InModalLoop(
          [&](QDialog& dialog) {
            soundReopened = static_cast<CAlgorithmMenuDialog&>(dialog).SoundVariant();
            ClickThroughWindow(Child<QPushButton>(dialog, "IDOK"));
          },
          [&] { ClickThroughWindow(Child<QPushButton>(main, "IDC_1012")); });
      QVERIFY(soundReopened);
      main.close();
    }
    // And in the next run of the program.
    CMainDialog next(services.Lend());
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    bool soundNextTime = false;
    bool radioChecked = false;
    InModalLoop(
        [&](QDialog& dialog) {
          soundNextTime = static_cast<CAlgorithmMenuDialog&>(dialog).SoundVariant();
          InModalLoop(
              [&](QDialog& options) {
                radioChecked = Child<QRadioButton>(options, "sound").isChecked();
                ClickThroughWindow(ButtonWithText(options, QStringLiteral("Odustani")));
              },
              [&] { ClickThroughWindow(Child<QPushButton>(dialog, "variantButton")); });
          ClickThroughWindow(Child<QPushButton>(dialog, "IDOK"));
        },
        [&] { ClickThroughWindow(Child<QPushButton>(next, "IDC_1012")); });
    QVERIFY(soundNextTime);
    QVERIFY(radioChecked);
  }

  // An options file of the improved variant that is there but cannot be
  // read (here a folder of that name): "Inačica..." shows the defaults and
  // says why, "Spremi" says it cannot write there, and the menu opened again
  // on the improved variant says it once more; the run goes on regardless.
  void unreadableOptionsFileIsNamedWhereTheUserMeetsIt() {
    CTempWorkDir dir;
    CopyDemoCorpus();
    QVERIFY(QDir().mkdir(QString::fromLatin1(kSoundOptionsFileName)));
    CQuietServices services;
    CMainDialog main(services.Lend());
    QVERIFY(ShowMainWindow(main));
    ChooseReutersAndBayes(main);

    size_t messagesWhenShown = 0;
    bool soundShown = true;
    bool soundAfterSave = false;
    InModalLoop(
        [&](QDialog& dialog) {
          auto& menu = static_cast<CAlgorithmMenuDialog&>(dialog);
          InModalLoop(
              [&](QDialog& options) {
                messagesWhenShown = services.messages.m_messages.size();
                soundShown = Child<QRadioButton>(options, "sound").isChecked();
                ClickIndicator(Child<QRadioButton>(options, "sound"));
                ClickThroughWindow(ButtonWithText(options, QStringLiteral("Spremi")));
              },
              [&] { ClickThroughWindow(Child<QPushButton>(menu, "variantButton")); });
          soundAfterSave = menu.SoundVariant();
          ClickThroughWindow(Child<QPushButton>(menu, "IDOK"));
        },
        [&] { ClickThroughWindow(Child<QPushButton>(main, "IDC_1012")); });
    const QString reason = Cp(
        "Upozorenje: postavke-varijante.ini nije mogu\xE6" "e pro\xE8itati (to je mapa, a ne datoteka); "
        "koriste se zadane postavke pobolj\x9A" "ane ina\xE8ice.");
    QCOMPARE(messagesWhenShown, size_t{1});  // before the window, not after it
    QCOMPARE(Cp(services.messages.m_messages.at(0)), reason);
    QVERIFY(!soundShown);  // the defaults
    QCOMPARE(services.messages.m_messages.size(), size_t{2});
    QVERIFY2(Cp(services.messages.m_messages.at(1)).contains(Native(QString::fromLatin1(kSoundOptionsFileName))),
             services.messages.m_messages.at(1).c_str());
    QVERIFY(services.notices.m_messages.empty());  // no "spremljene su" for a save that failed
    QVERIFY(soundAfterSave);                       // the choice holds for this run
    QVERIFY(QFileInfo(QString::fromLatin1(kSoundOptionsFileName)).isDir());

    // The menu opened again on the improved variant reads the file again.
    InModalLoop([&](QDialog& dialog) { ClickThroughWindow(Child<QPushButton>(dialog, "IDOK")); },
                [&] { ClickThroughWindow(Child<QPushButton>(main, "IDC_1012")); });
    QCOMPARE(services.messages.m_messages.size(), size_t{3});
    QCOMPARE(Cp(services.messages.m_messages.at(2)), reason);
    QVERIFY(!QFile::exists(QStringLiteral("postavke.data")));
    main.close();
  }

  void outputFolderTakesTheFilesAndIsRemembered() {
    CTempWorkDir dir;
    CopyDemoCorpus();
    QVERIFY(QDir().mkdir(QStringLiteral("izlaz")));
    const QString output = Native(QStringLiteral("izlaz"));
    const QString learnedName = QString::fromLatin1(CBayesModel::kDiagnosticsFile);
    CQuietServices services;
    QString written;
    {
      CMainDialog main(services.Lend());
      QVERIFY(ShowMainWindow(main));
      auto& shown = Child<QLineEdit>(main, "editOutputFolder");
      // The working directory until the user picks another.
      QCOMPARE(shown.text(), Native(QDir::currentPath()));
      ChooseReutersAndBayes(main);
      auto& writeLearned = Child<QCheckBox>(main, "IDC_1059");
      if (!writeLearned.isChecked()) ClickIndicator(writeLearned);
      QVERIFY(writeLearned.isChecked());

      // "Odaberi..." and the folder dialog: the folder typed, Enter.
      bool sawFolderDialog = false;
      InModalLoop(
          [&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (files == nullptr) return;
            sawFolderDialog = true;
            auto& name = Child<QLineEdit>(*files, "fileNameEdit");
            name.setFocus();
            name.setText(output);
            QTest::keyClick(&name, Qt::Key_Return);
          },
          [&] { ClickThroughWindow(Child<QPushButton>(main, "buttonOutputFolder")); });
      QVERIFY(sawFolderDialog);
      QCOMPARE(shown.text(), output);

      InModalLoop(
          [&](QDialog& menu) {
            ClickThroughWindow(Child<QPushButton>(menu, "IDC_1072"));
            written = Child<QLabel>(menu, "writtenFile").toolTip();
            ClickThroughWindow(Child<QPushButton>(menu, "IDOK"));
          },
          [&] { ClickThroughWindow(Child<QPushButton>(main, "IDC_1012")); });
      main.close();
    }
    QVERIFY(services.messages.m_messages.empty());
    QVERIFY(QFile::exists(QDir(output).filePath(learnedName)));
    QVERIFY(!QFile::exists(learnedName));
    QCOMPARE(written, QStringLiteral("Zapisano: ") + QDir::toNativeSeparators(QDir(output).filePath(learnedName)));
    // Remembered outside "postavke.data", which nothing wrote.
    QVERIFY(!QFile::exists(QStringLiteral("postavke.data")));
    CMainDialog next(services.Lend());
    QCOMPARE(Child<QLineEdit>(next, "editOutputFolder").text(), output);
  }
};

QTEST_MAIN(UserPathsTest)
#include "user_paths_test.moc"
