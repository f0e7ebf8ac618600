#pragma once

#include <QIcon>

// The application object: runs the main dialog modally as the only window;
// when it closes the program ends, without saving anything.
//
// Command line: `sortilo [DIR]` changes into DIR first (the corpora, the
// stop words and "postavke.data" are named relative to the working
// directory).
int RunApplication(int argc, char** argv);

class QApplication;
// Name, version, font, icon and the Croatian texts of Qt's own buttons.
void ConfigureApplication(QApplication& app);

// The icon of the program, drawn rather than loaded.
QIcon ApplicationIcon();
