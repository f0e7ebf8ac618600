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
