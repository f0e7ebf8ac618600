/*
 * Sets up the Qt application and runs the main dialog. DrawIcon paints the program icon at one
 * size, and ApplicationIcon gathers it at three sizes. ConfigureApplication applies the name,
 * version, font, icon and an optional Qt translation. RunApplication may first change into the
 * directory given as the first argument, then builds CClassifierApp, whose members are lent to the
 * main dialog for the whole modal run.
 */
#include "ui/app.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QTranslator>
#include <cstdio>

#include "ui/analysis_dialogs.h"
#include "ui/dialog_units.h"
#include "ui/main_dialog.h"
#include "ui/message_box_sink.h"
#include "ui/progress_dialog.h"

namespace {

// Paints a rounded blue square with three white bars laid out in eighths of the side. At size 16
// the unit is 2, so bar 0 starts at x 3, is 6 high with its top at 16 - 2*4 = 8, and is 2.4 wide,
// leaving one unit below it.
QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(32, 97, 168));
  painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
  // Three bars of a chart, sorted into place.
  painter.setBrush(Qt::white);
  const double unit = size / 8.0;
  const double heights[] = {3, 5, 2};
  for (int i = 0; i < 3; ++i)
    painter.drawRect(QRectF(unit * (1.5 + 2 * i), size - unit * (1 + heights[i]), unit * 1.2, unit * heights[i]));
  return pixmap;
}

// Owns what the dialogs are lent for the whole run.
class CClassifierApp {
 public:
  // The dialog's result is ignored, so a run always returns 0.
  int Run() {
    CMainDialog dialog(CUiServices{&m_messages, &m_progress, &m_viewer, &m_notices});
    dialog.exec();
    return 0;
  }

 private:
  // These outlive the dialog, which is local to Run, so the pointers handed over in CUiServices
  // stay valid for all of exec.
  CMessageBoxSink m_messages;
  CInfoBoxSink m_notices;
  CProgressView m_progress;
  CModalAnalysisViewer m_viewer;
};

}  // namespace

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(DrawIcon(size));
  return icon;
}

void ConfigureApplication(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("Sortilo"));
  QApplication::setApplicationVersion(QStringLiteral(SORTILO_VERSION));
  QApplication::setFont(DialogFont());
  QApplication::setWindowIcon(ApplicationIcon());
  // Croatian texts of Qt's own buttons, where the translation is installed.
  auto* translator = new QTranslator(&app);  // owned by the application
  // The translator is installed only when loading succeeds; otherwise Qt keeps its default button
  // texts.
  if (translator->load(QStringLiteral("qtbase_hr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
}

int RunApplication(int argc, char** argv) {
  QApplication app(argc, argv);
  ConfigureApplication(app);

  const QStringList arguments = QApplication::arguments();
  // Argument 0 is the program. Only argument 1 is used, and if changing into it fails the program
  // exits with 2 before any window exists.
  if (arguments.size() > 1 && !QDir::setCurrent(arguments.at(1))) {
    std::fprintf(stderr, "sortilo: cannot change into %s\n", qPrintable(arguments.at(1)));
    return 2;
  }

  CClassifierApp application;
  return application.Run();
}
