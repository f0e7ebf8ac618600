/*
 * Converts text between code page 1250 bytes and QString, through Qt's codec when it has one and
 * through the engine's own table otherwise. FromQt encodes the whole text at once and only on an
 * error goes character by character, so that each unmappable character becomes '?' and the lossy
 * flag is set.
 */
#include "ui/qt_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "settings/codepage.h"

namespace {
constexpr const char* kCodePage = "windows-1250";
}

QString ToQt(std::string_view cp1250) {
  QStringDecoder decoder(kCodePage);
  if (decoder.isValid()) return decoder.decode(QByteArrayView(cp1250.data(), static_cast<qsizetype>(cp1250.size())));
  // Qt built without ICU: the engine's own table.
  return QString::fromStdString(cp1250::ToUtf8(cp1250));
}

std::string FromQt(const QString& text, bool* lossy) {
  QStringEncoder encoder(kCodePage);
  if (encoder.isValid()) {
    const QByteArray whole = encoder.encode(text);
    if (!encoder.hasError()) {
      if (lossy != nullptr) *lossy = false;
      return whole.toStdString();
    }
    // Encode character by character so that an unmappable one becomes '?'
    // (Qt itself writes 0x1A) and is reported.
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    bool lost = false;
    for (qsizetype i = 0; i < text.size();) {
      // A surrogate pair is encoded together, so it gives one '?' rather than two.
      const qsizetype length = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
      // A new encoder for each character, so one character's error does not mark the next.
      QStringEncoder one(kCodePage);
      const QByteArray bytes = one.encode(QStringView(text).mid(i, length));
      if (one.hasError() || bytes.size() != 1) {
        out.push_back('?');
        lost = true;
      } else {
        out.push_back(bytes[0]);
      }
      i += length;
    }
    if (lossy != nullptr) *lossy = lost;
    return out;
  }
  const std::u16string utf16 = text.toStdU16String();
  std::string out = cp1250::FromUtf16(utf16);
  // Without Qt's codec, loss shows as a round trip that does not give back the input.
  if (lossy != nullptr) *lossy = ToQt(out) != text;
  return out;
}
