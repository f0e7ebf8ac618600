#pragma once

#include <QHeaderView>

// A horizontal header that writes its section names bottom to top (turned
// 90 degrees), so that long names stand whole above narrow columns. Its
// height follows the longest name, up to kMaxCharacters average characters
// (longer names are elided; the tool tips keep them whole).
class CRotatedHeaderView final : public QHeaderView {
  Q_OBJECT
 public:
  explicit CRotatedHeaderView(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  static constexpr int kMaxCharacters = 32;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  QSize sectionSizeFromContents(int logicalIndex) const override;

 private:
  // The longest name's width in pixels, capped.
  int TextLength() const;
  int MaxTextLength() const;
};
