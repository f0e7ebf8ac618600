#include "engine/tokenizer.h"

#include <array>

#include "settings/codepage.h"

namespace tokenizer {
namespace {

constexpr std::array<bool, 256> MakeWordTable() {
  std::array<bool, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kWordChar = MakeWordTable();

bool IsSpace(unsigned char byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

}  // namespace

bool IsWordChar(unsigned char byte) { return kWordChar[byte]; }

void PrepareLine(std::string_view line, std::string& out) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && IsSpace(static_cast<unsigned char>(line[begin]))) ++begin;
  while (end > begin && IsSpace(static_cast<unsigned char>(line[end - 1]))) --end;
  out.assign(line.data() + begin, end - begin);
  for (char& c : out) c = static_cast<char>(cp1250::ToLower(static_cast<unsigned char>(c)));
}

std::string_view NormalizeWord(std::string_view word) {
  size_t begin = 0;
  size_t end = word.size();
  while (begin < end && !IsWordChar(static_cast<unsigned char>(word[begin]))) ++begin;
  while (end > begin && !IsWordChar(static_cast<unsigned char>(word[end - 1]))) --end;
  return word.substr(begin, end - begin);
}

}  // namespace tokenizer
