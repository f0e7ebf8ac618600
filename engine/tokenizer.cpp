#include "engine/tokenizer.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "settings/codepage.h"

namespace tokenizer {
void PrepareLine(std::string_view line, std::string& out) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && IsSpace(static_cast<unsigned char>(line[begin]))) ++begin;
  while (end > begin && IsSpace(static_cast<unsigned char>(line[end - 1]))) --end;
  const size_t n = end - begin;
  out.resize(n);
  const char* from = line.data() + begin;
  char* p = out.data();
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen ASCII bytes at a time: add 0x20 to every byte from 'A' to 'Z'.
  const __m128i lowA = _mm_set1_epi8('A' - 1);
  const __m128i highZ = _mm_set1_epi8('Z' + 1);
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    if (_mm_movemask_epi8(chunk) != 0) {
      for (size_t k = i; k < i + 16; ++k) p[k] = static_cast<char>(cp1250::ToLower(static_cast<unsigned char>(from[k])));
      continue;
    }
    // Signed comparisons hold for ASCII bytes.
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(chunk, lowA), _mm_cmplt_epi8(chunk, highZ));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_or_si128(chunk, _mm_and_si128(upper, caseBit)));
  }
#endif
  // Eight ASCII bytes at a time: add 0x20 to every byte from 'A' to 'Z'.
  for (; i + 8 <= n; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, from + i, 8);
    if ((chunk & 0x8080808080808080ull) != 0) {
      for (size_t k = i; k < i + 8; ++k) p[k] = static_cast<char>(cp1250::ToLower(static_cast<unsigned char>(from[k])));
      continue;
    }
    const uint64_t aboveA = chunk + 0x3F3F3F3F3F3F3F3Full;  // high bit set where byte >= 'A'
    const uint64_t aboveZ = chunk + 0x2525252525252525ull;  // high bit set where byte > 'Z'
    const uint64_t upper = aboveA & ~aboveZ & 0x8080808080808080ull;
    chunk |= upper >> 2;
    std::memcpy(p + i, &chunk, 8);
  }
  for (; i < n; ++i) p[i] = static_cast<char>(cp1250::ToLower(static_cast<unsigned char>(from[i])));
}

}  // namespace tokenizer
