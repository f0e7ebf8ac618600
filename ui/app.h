#pragma once

#include <QIcon>

// The application object: runs the main dialog modally as the only window;
// when it closes the program ends, without saving anything.
//
// Command line: `sortilo [DIR]` changes into DIR first (the corpora, the
// stop words and "postavke.data" are named relative to the working
// directory). With SORTILO_SCREENSHOTS set to a folder, the program instead
// walks through both algorithms and saves a picture of every window there.
int RunApplication(int argc, char** argv);

// The icon of the program, drawn rather than loaded.
QIcon ApplicationIcon();
