#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4), for the provenance and the checksum of model files.
class CSha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  CSha256();
  void Update(std::string_view bytes);
  // The digest of everything given; the object is then spent.
  Digest Finish();

  static Digest Of(std::string_view bytes);
  // 64 lower-case hexadecimal digits.
  static std::string Hex(const Digest& digest);

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> m_state;
  std::array<uint8_t, 64> m_buffer{};
  size_t m_buffered = 0;
  uint64_t m_length = 0;  // bytes given so far
};
