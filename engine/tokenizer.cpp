#include "engine/tokenizer.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "settings/codepage.h"

namespace tokenizer {
void PrepareLine(std::string_view line, std::string& out) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && IsSpace(static_cast<unsigned char>(line[begin]))) ++begin;
  while (end > begin && IsSpace(static_cast<unsigned char>(line[end - 1]))) --end;
  out.assign(line.data() + begin, end - begin);
  char* p = out.data();
  const size_t n = out.size();
  size_t i = 0;
  // Eight ASCII bytes at a time: add 0x20 to every byte from 'A' to 'Z'.
  for (; i + 8 <= n; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, p + i, 8);
    if ((chunk & 0x8080808080808080ull) != 0) {
      for (size_t k = i; k < i + 8; ++k) p[k] = static_cast<char>(cp1250::ToLower(static_cast<unsigned char>(p[k])));
      continue;
    }
    const uint64_t aboveA = chunk + 0x3F3F3F3F3F3F3F3Full;  // high bit set where byte >= 'A'
    const uint64_t aboveZ = chunk + 0x2525252525252525ull;  // high bit set where byte > 'Z'
    const uint64_t upper = aboveA & ~aboveZ & 0x8080808080808080ull;
    chunk |= upper >> 2;
    std::memcpy(p + i, &chunk, 8);
  }
  for (; i < n; ++i) p[i] = static_cast<char>(cp1250::ToLower(static_cast<unsigned char>(p[i])));
}

}  // namespace tokenizer
