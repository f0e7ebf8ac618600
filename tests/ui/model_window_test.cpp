// Model files in the desktop application, as the user meets them: a menu
// trains and "Spremi model..." writes the model through the file dialog;
// the main window's "Učitaj model..." picks it through the file dialog and
// opens the model window, which classifies a typed text and chosen files
// exactly as `sortilo-cli classify --model` does with the same model; a
// damaged model file is refused with a message that says how; classifying
// files stops on "Prekini" and keeps the rows done.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <atomic>

#include "settings/postavke.h"
#include "settings/sound_options.h"
#include "ui/main_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/model_window.h"
#include "ui/progress_dialog.h"
#include "ui_test_support.h"

namespace {

// A click as the window system delivers it, into the widget's window.
void ClickThroughWindow(QWidget& widget) {
  QWidget* window = widget.window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, widget.rect().center()));
}

QPushButton& Named(QWidget& parent, const char* name) {
  auto* button = parent.findChild<QPushButton*>(QLatin1String(name));
  if (button == nullptr) qFatal("no button %s", name);
  return *button;
}

// Answers the next file dialog as the user does: the names typed into its
// name field ("a" "b" for several), then Enter. Polls until the dialog is
// up, since it opens inside the click that the caller makes next.
void AnswerFileDialog(const QStringList& names, bool* answered) {
  auto* poll = new QTimer(qApp);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, qApp, [poll, tries, names, answered] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (++*tries > 500) poll->deleteLater();
      return;
    }
    poll->stop();
    poll->deleteLater();
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString text;
    if (names.size() == 1) {
      text = names.front();
    } else {
      for (const QString& name : names) text += QStringLiteral("\"%1\" ").arg(name);
    }
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    if (answered != nullptr) *answered = true;
  });
  poll->start(10);
}

// Runs `body` inside the modal loop of the window that `open` opens, and
// closes that window afterwards.
void InModalLoop(const std::function<void(QDialog&)>& body, const std::function<void()>& open) {
  QTimer::singleShot(0, qApp, [body] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    body(*dialog);
    dialog->done(QDialog::Rejected);
  });
  open();
}

// `sortilo-cli classify --model MODEL --top N FILE...`: per file its
// decision and best categories, "category score", in output order.
struct SCliRow {
  QString decision;
  QStringList best;
};
std::vector<SCliRow> ClassifyWithCli(const QString& model, const QStringList& files, int top) {
  QProcess cli;
  cli.start(QStringLiteral(SORTILO_CLI_PATH),
            QStringList{QStringLiteral("classify"), QStringLiteral("--model"), model, QStringLiteral("--top"),
                        QString::number(top)} +
                files);
  cli.waitForFinished(60000);
  std::vector<SCliRow> rows;
  for (const QString& line : QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() != 3) continue;
    rows.push_back({fields[1], fields[2].split(QStringLiteral("; "), Qt::SkipEmptyParts)});
  }
  return rows;
}

// "category score" lists equal in names and, to six digits, in scores.
bool SameScores(const QStringList& shown, const QStringList& expected) {
  if (shown.size() != expected.size()) return false;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const qsizetype a = shown[i].lastIndexOf(QLatin1Char(' '));
    const qsizetype b = expected[i].lastIndexOf(QLatin1Char(' '));
    if (shown[i].left(a) != expected[i].left(b)) return false;
    const double x = shown[i].mid(a + 1).toDouble();
    const double y = expected[i].mid(b + 1).toDouble();
    if (std::abs(x - y) > 1e-5 * std::max(std::abs(x), std::abs(y))) return false;
  }
  return true;
}

// Trains a model with the batch runner in the working directory.
bool TrainWithCli(const QString& model, const QStringList& options = {}) {
  QProcess cli;
  cli.start(QStringLiteral(SORTILO_CLI_PATH),
            QStringList{QStringLiteral("train"), QStringLiteral("--model"), model} + options);
  return cli.waitForFinished(60000) && cli.exitCode() == 0;
}

}  // namespace

class ModelWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void savedModelClassifiesLikeTheBatchRunner_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<bool>("sound");
    QTest::newRow("naive Bayes, izvorna") << false << false;
    QTest::newRow("k-NN, izvorna") << true << false;
    QTest::newRow("naive Bayes, poboljšana") << false << true;
    QTest::newRow("k-NN, poboljšana") << true << true;
  }
  void savedModelClassifiesLikeTheBatchRunner() {
    QFETCH(bool, knn);
    QFETCH(bool, sound);
    CTempWorkDir dir;
    WriteLargeCorpus(60);
    WriteBytes("a.txt", "heart valve cardiac artery blood pressure\n");
    WriteBytes("b.txt", "kidney liver renal tissue bone marrow lung\n");
    WriteBytes("c.txt", "the of and\n");  // no word passes the rules
    const QString model = dir.Path() + QStringLiteral("/desktop.model");
    CQuietServices services;
    CPostavke settings;
    settings.m_nK = 3;
    settings.m_bUseStopWords = 1;
    settings.m_nMinOccurrences = 1;

    // The menu: train, then "Spremi model..." and the name in the dialog.
    bool saveEnabledBefore = true;
    bool answered = false;
    InModalLoop(
        [&](QDialog& dialog) {
          auto& menu = static_cast<CAlgorithmMenuDialog&>(dialog);
          if (sound) menu.SetVariant(true, SSoundOptions{});
          saveEnabledBefore = Named(menu, "saveModelButton").isEnabled();
          ClickThroughWindow(Named(menu, "IDC_1072"));
          AnswerFileDialog({model}, &answered);
          ClickThroughWindow(Named(menu, "saveModelButton"));
        },
        [&] { RunMenuDialog(knn ? 1 : 0, settings, services.Lend()); });
    QVERIFY(!saveEnabledBefore);  // nothing trained yet
    QVERIFY(answered);
    QCOMPARE(services.messages.m_messages, std::vector<std::string>());
    QVERIFY(QFile::exists(model));

    // The batch runner with the model the desktop saved.
    WriteBytes("typed.txt", "cardiac kidney renal heart valve");
    const std::vector<SCliRow> expected =
        ClassifyWithCli(model, {"a.txt", "b.txt", "c.txt", "typed.txt"}, CModelWindow::kShownText);
    QCOMPARE(expected.size(), size_t{4});

    // The main window: "Učitaj model...", the name in the dialog, then the
    // model window in its own modal loop.
    QStringList facts, ranked, rows;
    QString decision, status;
    services.viewer.m_window = [&](QDialog& shown) {
      QTimer::singleShot(0, &shown, [&] {
        auto& window = static_cast<CModelWindow&>(shown);
        facts = window.Facts();
        QTest::keyClicks(&window.Text(), QStringLiteral("cardiac kidney renal heart valve"));
        ClickThroughWindow(Named(window, "classify"));
        decision = window.Decision();
        ranked = window.Ranked();
        window.findChild<QTabWidget*>()->setCurrentIndex(1);
        AnswerFileDialog({"a.txt", "b.txt", "c.txt"}, nullptr);
        ClickThroughWindow(Named(window, "chooseFiles"));
        rows = window.FileRows();
        status = window.FilesStatus();
        ClickThroughWindow(Named(window, "close"));
      });
      shown.exec();
    };
    CMainDialog main(services.Lend());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    AnswerFileDialog({model}, nullptr);
    ClickThroughWindow(Named(main, "loadModelButton"));
    QCOMPARE(services.messages.m_messages, std::vector<std::string>());
    QVERIFY(services.progress.m_opened > 0);  // loaded as a job

    // What it is.
    const QString variant = sound ? QStringLiteral("poboljšana inačica") : QStringLiteral("izvorna inačica");
    QVERIFY2(facts.contains(QStringLiteral("Algoritam: ") + (knn ? QStringLiteral("k-NN") : QStringLiteral("naivni Bayes"))),
             qPrintable(facts.join('\n')));
    QVERIFY(facts.contains(QStringLiteral("Inačica: ") + variant));
    QVERIFY(facts.contains(QStringLiteral("Korpus: Medline bez K31")));
    QVERIFY(facts.contains(QStringLiteral("Datoteka za učenje: MedlineTrainingK31.txt")));
    QVERIFY(facts.contains(QStringLiteral("Zapisa u datoteci: 60")));
    QVERIFY(facts.contains(QStringLiteral("Veličina datoteke: %1 B")
                               .arg(QLocale(QLocale::Croatian).toString(QFileInfo("MedlineTrainingK31.txt").size()))));
    QVERIFY(facts.filter(QRegularExpression(QStringLiteral("^SHA-256 datoteke: [0-9a-f]{64}$"))).size() == 1);

    // The typed text as the batch runner judges the same text.
    QCOMPARE(decision.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Odluka: ") + expected[3].decision);
    QVERIFY2(SameScores(ranked, expected[3].best), qPrintable(ranked.join("; ") + " | " + expected[3].best.join("; ")));
    // The files likewise, their five best.
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
      const QStringList fields = rows[i].split(QLatin1Char('\t'));
      QCOMPARE(fields[0], QStringLiteral("abc").mid(i, 1) + QStringLiteral(".txt"));
      QCOMPARE(fields[1], expected[static_cast<size_t>(i)].decision.isEmpty() ? QStringLiteral("(nije odlučeno)")
                                                                               : expected[static_cast<size_t>(i)].decision);
      QVERIFY2(SameScores(fields[2].split(QStringLiteral("; "), Qt::SkipEmptyParts),
                          expected[static_cast<size_t>(i)].best.mid(0, CModelWindow::kShownFiles)),
               qPrintable(rows[i]));
    }
    QCOMPARE(status, QStringLiteral("Klasificirano: 3."));
  }

  // A damaged model is refused with the loader's reason; no window opens.
  void damagedModelIsRefused_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("said");
    QTest::newRow("truncated") << "truncate" << QStringLiteral("je krnj (skraćen)");
    QTest::newRow("one byte flipped") << "flip" << QStringLiteral("je oštećen");
    QTest::newRow("not a model") << "signature" << QStringLiteral("nije model Sortila");
    QTest::newRow("newer format") << "version" << QStringLiteral("zapisan je novijom inačicom formata");
    QTest::newRow("missing") << "missing" << QStringLiteral("nije nađena");
  }
  void damagedModelIsRefused() {
    QFETCH(QString, damage);
    QFETCH(QString, said);
    CTempWorkDir dir;
    WriteTinyCorpus();
    QVERIFY(TrainWithCli(QStringLiteral("m.model")));
    std::string bytes = ReadBytes(QStringLiteral("m.model"));
    if (damage == "truncate") bytes.resize(bytes.size() / 2);
    if (damage == "flip") bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
    if (damage == "signature") bytes[1] = 'X';
    if (damage == "version") bytes[8] = 2;
    if (damage == "missing") QFile::remove(QStringLiteral("m.model"));
    else WriteBytes(QStringLiteral("m.model"), bytes);

    CQuietServices services;
    CMainDialog main(services.Lend());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    if (damage == "missing") {
      // Gone between the pick and the loading (the dialog picks only what is there).
      QVERIFY(!main.OpenModel(dir.Path() + QStringLiteral("/m.model")));
    } else {
      AnswerFileDialog({dir.Path() + QStringLiteral("/m.model")}, nullptr);
      ClickThroughWindow(Named(main, "loadModelButton"));
    }
    QCOMPARE(services.messages.m_messages.size(), size_t{1});
    const QString message = Cp(services.messages.m_messages.front());
    QVERIFY2(message.contains(said), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(dir.Path() + QStringLiteral("/m.model"))), qPrintable(message));
    QVERIFY(services.viewer.m_events.empty());
  }

  // "Spremi model..." into a folder that cannot be written: the message
  // names the path and the reason, and nothing is written.
  void unwritableModelFileIsReported() {
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    settings.m_nK = 3;
    bool saved = true;
    const QString target = dir.Path() + QStringLiteral("/nema/m.model");
    InModalLoop(
        [&](QDialog& dialog) {
          auto& menu = static_cast<CAlgorithmMenuDialog&>(dialog);
          ClickThroughWindow(Named(menu, "IDC_1072"));
          saved = menu.SaveModel(target);
        },
        [&] { RunMenuDialog(0, settings, services.Lend()); });
    QVERIFY(!saved);
    QCOMPARE(services.messages.m_messages.size(), size_t{1});
    const QString message = Cp(services.messages.m_messages.front());
    QVERIFY2(message.startsWith(QStringLiteral("Nije moguće zapisati datoteku %1").arg(QDir::toNativeSeparators(target))),
             qPrintable(message));
    QVERIFY(!QFile::exists(target));
  }

  // "Prekini" while files are classified: the rows done stay, the status
  // says it stopped.
  void stoppingTheFilesKeepsTheRowsDone() {
    CTempWorkDir dir;
    WriteTinyCorpus();
    QVERIFY(TrainWithCli(QStringLiteral("m.model")));
    QStringList files;
    for (int i = 0; i < 20; ++i) {
      const QString name = QStringLiteral("d%1.txt").arg(i);
      WriteBytes(name, "heart kidney\n");
      files << name;
    }
    CRecordingMessages messages;
    CProgressView view;
    CRecordingViewer viewer;
    const CUiServices services{&messages, &view, &viewer, &messages};
    CMainDialog main(services);
    main.show();
    QStringList rows;
    QString status;
    bool stopped = false;
    viewer.m_window = [&](QDialog& shown) {
      QTimer::singleShot(0, &shown, [&] {
        auto& window = static_cast<CModelWindow&>(shown);
        // Held at the sixth file, then "Prekini" in the progress window.
        auto count = std::make_shared<std::atomic<int>>(0);
        window.Runner().SetAdvanceHook([&window, &view, count](size_t) {
          if (++*count != 6) return;
          QMetaObject::invokeMethod(
              &window,
              [&view] {
                if (CProgressDialog* progress = view.Window()) ClickThroughWindow(progress->StopButton());
              },
              Qt::QueuedConnection);
          QElapsedTimer waited;
          waited.start();
          while (!window.Runner().StopRequested() && waited.elapsed() < 3000) QThread::msleep(5);
        });
        stopped = !window.ClassifyFiles(files);
        rows = window.FileRows();
        status = window.FilesStatus();
        shown.reject();
      });
      shown.exec();
    };
    QVERIFY(main.OpenModel(QStringLiteral("m.model")));
    QVERIFY(stopped);
    QCOMPARE(rows.size(), 6);
    QVERIFY2(status.endsWith(QStringLiteral("prekinuto prije kraja.")), qPrintable(status));
    QVERIFY(messages.m_messages.empty());
  }
};

QTEST_MAIN(ModelWindowTest)
#include "model_window_test.moc"
