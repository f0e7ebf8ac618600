#include "ui/rotated_header_view.h"

#include <QPainter>
#include <QStyleOptionHeader>
#include <algorithm>

namespace {

constexpr int kMargin = 6;  // pixels at each end of a name

}  // namespace

CRotatedHeaderView::CRotatedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int CRotatedHeaderView::MaxTextLength() const {
  // Wide enough for 32 characters of ordinary names.
  return fontMetrics().horizontalAdvance(QString(kMaxCharacters, QLatin1Char('n')));
}

int CRotatedHeaderView::TextLength() const {
  int longest = 0;
  if (model() != nullptr) {
    for (int section = 0; section < count(); ++section) {
      const QString name = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
      longest = std::max(longest, fontMetrics().horizontalAdvance(name));
    }
  }
  return std::min(longest, MaxTextLength());
}

QSize CRotatedHeaderView::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.setHeight(TextLength() + 2 * kMargin);
  return size;
}

QSize CRotatedHeaderView::sectionSizeFromContents(int logicalIndex) const {
  // Across, a section needs a line of text; down, the name.
  const QSize turned = QHeaderView::sectionSizeFromContents(logicalIndex);
  return {fontMetrics().height() + kMargin, std::max(turned.height(), TextLength() + 2 * kMargin)};
}

void CRotatedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  // The frame and background as the style draws a header section, without its text.
  QStyleOptionHeader option;
  initStyleOption(&option);
  option.rect = rect;
  option.section = logicalIndex;
  option.text.clear();
  option.orientation = Qt::Horizontal;
  style()->drawControl(QStyle::CE_Header, &option, painter, this);

  const QString name = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
  painter->save();
  painter->setClipRect(rect);
  painter->translate(rect.left(), rect.bottom());
  painter->rotate(-90);
  // Turned, the section's height runs along x and its width along y.
  const QRect turned(kMargin, 0, rect.height() - 2 * kMargin, rect.width());
  const QString shown = fontMetrics().elidedText(name, Qt::ElideRight, turned.width());
  painter->setPen(palette().color(QPalette::ButtonText));
  painter->drawText(turned, Qt::AlignLeft | Qt::AlignVCenter, shown);
  painter->restore();
}
