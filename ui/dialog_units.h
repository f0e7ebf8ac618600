#pragma once

#include <QFont>
#include <QSize>

class QWidget;

// Dialog templates are laid out in dialog units: a horizontal unit is a
// quarter and a vertical unit an eighth of the dialog font's average
// character size. The .ui forms store every geometry in these units; after
// setupUi the dialog converts them to pixels for its font.

// The font every dialog uses (the templates' 8-point sans serif).
QFont DialogFont();

// Average character width and height of `font` in pixels.
QSize DialogBaseUnits(const QFont& font);

// Pixels of a rectangle given in dialog units.
QRect DialogUnitsToPixels(const QRect& units, const QSize& baseUnits);

// Sets the dialog font, converts the geometry of every direct child from
// dialog units to pixels, and gives the dialog the fixed client size of its
// template (`templateSize` in dialog units).
void ApplyDialogTemplate(QWidget& dialog, QSize templateSize);
