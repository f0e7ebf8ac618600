/*
 * Converts text between code page 1250 bytes and Unicode through one 128-entry table for the high
 * bytes, which FromUnicode searches in the other direction. It also builds a byte-wise lower-case
 * table. It writes code page 1250 as UTF-8, and reads UTF-16 or UTF-8 back into code page 1250,
 * putting '?' for any character the table lacks and for malformed input. AppendFromUtf8 can take
 * UTF-8 in parts: it stops before a sequence cut at a part's end and returns how many bytes it
 * consumed.
 */
#include "settings/codepage.h"

#include <array>

namespace cp1250 {
namespace {

// Unicode of the bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  // 'A' (65) becomes 'a' (97). Bytes that no step remaps keep their own value, so lower-case
  // letters, digits and punctuation map to themselves.
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<size_t>(c)] = static_cast<unsigned char>(c + 32);
  // Upper-case letters of the high half and their lower-case partners.
  constexpr unsigned char pairs[][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E},
                                        {0x8F, 0x9F}, {0xA3, 0xB3}, {0xA5, 0xB9}, {0xAA, 0xBA},
                                        {0xAF, 0xBF}, {0xBC, 0xBE}};
  // Only the first byte of each pair is remapped.
  for (const auto& p : pairs) table[p[0]] = p[1];
  // Each byte here moves up by 0x20, for example 0xC8 to 0xE8, and 0xD7 keeps its own value.
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) table[static_cast<size_t>(c)] = static_cast<unsigned char>(c + 0x20);
  }
  return table;
}


// Writes one to three bytes, which covers every code point ToUnicode can yield from a char16_t
// table: U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char32_t ToUnicode(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{kHigh[byte - 0x80u]};
}

// A linear search of the same table, where the first matching entry wins. Code points the table
// lacks, including any at or above 0x10000, give '?'.
unsigned char FromUnicode(char32_t code) {
  if (code < 0x80) return static_cast<unsigned char>(code);
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == code) return static_cast<unsigned char>(0x80 + i);
  }
  return '?';
}

const std::array<unsigned char, 256> kLowerTable = MakeLowerTable();

// The reserve is only a lower bound, since each high byte takes two or three UTF-8 bytes.
std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(ch)));
  return out;
}

std::string FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which FromUnicode turns
      // into '?'. A lone surrogate goes on by itself and also gets '?'.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    out.push_back(static_cast<char>(FromUnicode(c)));
  }
  return out;
}

size_t AppendFromUtf8(std::string_view text, bool last, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Maps the lead byte to its count of continuation bytes: 0xC3 gives 1, 0xE2 gives 2 and 0xF0
    // gives 3. A continuation byte, or 0xF8 and above, gives 4, which means no valid lead.
    const size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 4;
    // Breaking leaves i at the lead of the cut sequence, so the returned count tells the caller
    // which tail to pass again with the next part.
    if (extra != 4 && !last && i + extra >= text.size()) break;  // the sequence goes on in the next part
    if (extra == 4 || i + extra >= text.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The lead keeps 5, 4 or 3 payload bits for one, two or three continuation bytes.
    char32_t c = extra == 0 ? b : (b & (0x3Fu >> extra));
    bool valid = true;
    for (size_t k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(text[i + k]);
      // Decoding goes on after a bad byte, but the sequence is then refused with one '?' and a
      // step of one byte, so the bad byte is read again as a lead.
      if ((n & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (n & 0x3Fu);
    }
    // An overlong form (such as C0 BB for ';'), a surrogate or a code point
    // past U+10FFFF is no character either.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // E0 80 80 decodes to 0, which is below 0x800, so it is refused as overlong.
    if (c < kSmallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) valid = false;
    if (!valid) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(FromUnicode(c)));
    i += extra + 1;
  }
  // With last set, every byte is consumed and this equals text.size().
  return i;
}

std::string FromUtf8(std::string_view text) {
  std::string out;
  AppendFromUtf8(text, true, out);
  return out;
}

}  // namespace cp1250
