#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Little-endian writing of the model file's fields: fixed-width integers,
// floats by their bit patterns, strings as a 32-bit length and the bytes.
class CByteWriter {
 public:
  void U8(uint8_t v) { m_bytes += static_cast<char>(v); }
  void U32(uint32_t v) { Fixed(v, 4); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) { Fixed(v, 8); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void F64(double v) { U64(std::bit_cast<uint64_t>(v)); }
  void Str(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    m_bytes.append(s);
  }
  void Raw(std::string_view s) { m_bytes.append(s); }
  std::string& Bytes() { return m_bytes; }

 private:
  void Fixed(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) m_bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  std::string m_bytes;
};

// Reads what CByteWriter wrote from bytes in memory. Every read checks the
// bytes that remain: a read past the end fails the reader (Failed()), and
// every later read gives zeros, so a caller checks once after a group of
// reads. Count() also checks a declared number of elements against the
// bytes they would need, before anything is allocated for them.
class CByteReader {
 public:
  explicit CByteReader(std::string_view bytes) : m_bytes(bytes) {}

  uint8_t U8() { return static_cast<uint8_t>(Fixed(1)); }
  uint32_t U32() { return static_cast<uint32_t>(Fixed(4)); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() { return Fixed(8); }
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }
  std::string_view Str() {
    const uint32_t n = U32();
    return Take(n);
  }
  std::string_view Take(uint64_t n) {
    if (m_failed || n > Remaining()) {
      m_failed = true;
      return {};
    }
    const std::string_view s = m_bytes.substr(m_pos, static_cast<size_t>(n));
    m_pos += static_cast<size_t>(n);
    return s;
  }
  // A number of elements of at least `minimumBytes` bytes each; 0 (and the
  // reader failed) when they cannot fit in what remains.
  uint32_t Count(uint64_t minimumBytes) {
    const uint32_t n = U32();
    if (m_failed) return 0;
    if (minimumBytes > 0 && n > Remaining() / minimumBytes) {
      m_failed = true;
      return 0;
    }
    return n;
  }
  void Fail() { m_failed = true; }
  bool Failed() const { return m_failed; }
  size_t Remaining() const { return m_bytes.size() - m_pos; }
  bool AtEnd() const { return !m_failed && m_pos == m_bytes.size(); }

 private:
  uint64_t Fixed(int n) {
    if (m_failed || Remaining() < static_cast<size_t>(n)) {
      m_failed = true;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t{static_cast<unsigned char>(m_bytes[m_pos + static_cast<size_t>(i)])} << (8 * i);
    m_pos += static_cast<size_t>(n);
    return v;
  }

  std::string_view m_bytes;
  size_t m_pos = 0;
  bool m_failed = false;
};
