/*
 * Both sinks open a modal box captioned with ApplicationTitle over the active window and block
 * until it is dismissed. They differ only in the icon, warning or information.
 */
#include "ui/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/qt_text.h"

QString ApplicationTitle() { return QStringLiteral("Sortilo"); }

void CMessageBoxSink::ShowMessage(std::string_view text) {
  QMessageBox box(QMessageBox::Warning, ApplicationTitle(), ToQt(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

void CInfoBoxSink::ShowMessage(std::string_view text) {
  QMessageBox box(QMessageBox::Information, ApplicationTitle(), ToQt(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}
