/*
 * Converts geometry given in dialog units into pixels for the fixed dialog font. DialogBaseUnits
 * measures the font, DialogUnitsToPixels scales a rectangle by that measure, and
 * ApplyDialogTemplate applies both to a dialog's direct children after setupUi.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QRect>
#include <QWidget>

QFont DialogFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

QSize DialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // Average width over the 52 letters, rounded.
  const int advance = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // advance / 26 is twice the average letter width, and adding 1 before halving rounds it: an
  // advance of 338 gives (13 + 1) / 2 = 7 for an average of 6.5.
  return {(advance / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const QRect& units, const QSize& base) {
  // Both scales round to the nearest pixel; with a base width of 7, 10 units give (70 + 2) / 4 =
  // 18.
  const auto x = [&](int v) { return (v * base.width() + 2) / 4; };
  const auto y = [&](int v) { return (v * base.height() + 4) / 8; };
  const int left = x(units.x());
  const int top = y(units.y());
  // The width comes from the converted right edge minus the converted left edge, so rectangles
  // that touch in units still touch after rounding.
  return {left, top, x(units.x() + units.width()) - left, y(units.y() + units.height()) - top};
}

void ApplyDialogTemplate(QWidget& dialog, QSize templateSize) {
  dialog.setFont(DialogFont());
  const QSize base = DialogBaseUnits(dialog.font());
  for (QObject* child : dialog.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Only direct children are converted; windows and Qt's own "qt_" children are skipped, and
    // grandchildren keep their geometry.
    if (widget == nullptr || widget->isWindow() || widget->objectName().startsWith(QLatin1String("qt_"))) continue;
    widget->setGeometry(DialogUnitsToPixels(widget->geometry(), base));
  }
  dialog.setFixedSize(DialogUnitsToPixels(QRect(QPoint(0, 0), templateSize), base).size());
}
