#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Code page 1250 (Central European, Windows) conversions without any
// platform library. The engine keeps all text as code page 1250 bytes; these
// are used where text leaves for a UTF-8 terminal or arrives as UTF-16.
namespace cp1250 {

// The Unicode code point of a byte; the five bytes the code page leaves
// undefined (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1 control of the same value.
char32_t ToUnicode(unsigned char byte);

// The byte for a code point, or '?' when the code page cannot hold it.
unsigned char FromUnicode(char32_t code);

// Lower case by the code page's own case pairs (A-Z, and for example
// Č 0xC8 -> č 0xE8, Š 0x8A -> š 0x9A, Ž 0x8E -> ž 0x9E).
extern const std::array<unsigned char, 256> kLowerTable;
inline unsigned char ToLower(unsigned char byte) { return kLowerTable[byte]; }

// Letters: A-Z, a-z and the letters of the high half (Š š Ś ś Ť ť Ž ž Ź ź
// Ł ł Ą ą Ş ş Ż ż Ľ ľ and 0xC0..0xFE but for × 0xD7 and ÷ 0xF7). Each
// letter's lower case is a letter; every other byte lower-cases to itself.
inline constexpr std::array<bool, 256> kLetterTable = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<size_t>(c)] = table[static_cast<size_t>(c + 32)] = true;
  constexpr unsigned char high[] = {0x8A, 0x9A, 0x8C, 0x9C, 0x8D, 0x9D, 0x8E, 0x9E, 0x8F, 0x9F,
                                    0xA3, 0xB3, 0xA5, 0xB9, 0xAA, 0xBA, 0xAF, 0xBF, 0xBC, 0xBE};
  for (const unsigned char c : high) table[c] = true;
  for (int c = 0xC0; c <= 0xFE; ++c) {
    if (c != 0xD7 && c != 0xF7) table[static_cast<size_t>(c)] = true;
  }
  return table;
}();
constexpr bool IsLetter(unsigned char byte) { return kLetterTable[byte]; }

std::string ToUtf8(std::string_view text);
std::string FromUtf16(std::u16string_view text);
std::string FromUtf8(std::string_view text);  // invalid sequences become '?'
// FromUtf8 of text that arrives in parts: appends the conversion of `text`
// to `out` and gives how many bytes it took; the bytes left over begin a
// sequence that the next part completes, and go in front of it. With `last`
// every byte is taken. The parts give exactly what FromUtf8 of the whole
// gives.
size_t AppendFromUtf8(std::string_view text, bool last, std::string& out);

}  // namespace cp1250
