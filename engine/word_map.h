#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace word_hash {

inline constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

// The whole 8-byte chunks of the text mixed into the seed; `text` and `n`
// are left at the remaining tail (fewer than 8 bytes).
inline uint64_t MixChunks(const char*& text, size_t& n) noexcept {
  uint64_t h = 0x243F6A8885A308D3ull ^ (n * kMul);
  while (n >= 8) {
    uint64_t chunk;
    std::memcpy(&chunk, text, 8);
    h = (h ^ chunk) * kMul;
    h ^= h >> 29;
    text += 8;
    n -= 8;
  }
  return h;
}

inline uint64_t Finish(uint64_t h, uint64_t tail) noexcept {
  h = (h ^ tail) * kMul;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

}  // namespace word_hash

// A fast 64-bit hash of a short byte string.
inline uint64_t HashWord(std::string_view text) noexcept {
  const char* p = text.data();
  size_t n = text.size();
  const uint64_t h = word_hash::MixChunks(p, n);
  uint64_t tail = 0;
  if (n > 0) std::memcpy(&tail, p, n);
  return word_hash::Finish(h, tail);
}

// HashWord of a word followed by at least 8 readable bytes: the same value,
// read in whole 8-byte chunks (the bytes past the word are masked off).
inline uint64_t HashPaddedWord(std::string_view text) noexcept {
  const char* p = text.data();
  size_t n = text.size();
  const uint64_t h = word_hash::MixChunks(p, n);
  uint64_t tail;
  std::memcpy(&tail, p, 8);
  tail &= n == 0 ? 0 : ~uint64_t{0} >> (64 - 8 * n);
  return word_hash::Finish(h, tail);
}

// An open-addressing map from words to small values, the lookup index that
// sits beside the ordered word lists. Keys are views: the caller keeps the
// bytes alive (they are the words of the entries the values point at).
template <typename Value>
class CWordMap {
 public:
  CWordMap() { m_slots.resize(16); }

  const Value* Find(std::string_view key) const { return Find(key, HashWord(key)); }
  // The same with the key's hash already known (HashWord of the key).
  const Value* Find(std::string_view key, uint64_t h) const {
    for (size_t i = h & Mask();; i = (i + 1) & Mask()) {
      const Slot& slot = m_slots[i];
      if (!slot.used) return nullptr;
      if (slot.hash == h && slot.Matches(key)) return &slot.value;
    }
  }
  Value* Find(std::string_view key, uint64_t h) {
    return const_cast<Value*>(static_cast<const CWordMap&>(*this).Find(key, h));
  }
  Value* Find(std::string_view key) { return Find(key, HashWord(key)); }

  // Asks the processor to fetch the slot a lookup of this hash starts at.
  void Prefetch(uint64_t h) const {
#if defined(__GNUC__)
    __builtin_prefetch(&m_slots[h & Mask()]);
#else
    (void)h;
#endif
  }

  // Adds a key that is not in the map yet.
  void Insert(std::string_view key, Value value) { Insert(key, HashWord(key), value); }
  void Insert(std::string_view key, uint64_t h, Value value) {
    if ((m_size + 1) * 2 > m_slots.size()) Grow();
    Place(Slot(h, key, value));
    ++m_size;
  }

  // Empties the map, with room for `expected` keys before it grows.
  void Clear(size_t expected = 0) {
    size_t slotCount = 16;
    while (slotCount < expected * 2 + 2) slotCount *= 2;
    m_slots.assign(slotCount, Slot{});
    m_size = 0;
  }
  size_t size() const { return m_size; }

 private:
  // A slot keeps the first bytes of its key, so that most lookups compare
  // without following the key into the entry that owns it.
  struct Slot {
    static constexpr size_t kInline = 16;
    Slot() = default;
    Slot(uint64_t h, std::string_view k, Value v)
        : hash(h), keyData(k.data()), keySize(static_cast<uint32_t>(k.size())), used(true), value(v) {
      if (!k.empty()) std::memcpy(prefix, k.data(), k.size() < kInline ? k.size() : kInline);
    }
    bool Matches(std::string_view other) const {
      const size_t n = other.size();
      if (n != keySize) return false;
      const char* o = other.data();
      // Up to 16 bytes in two overlapping loads of fixed size each.
      if (n >= 8) {
        if (Load8(prefix) != Load8(o)) return false;
        if (n <= kInline) return Load8(prefix + n - 8) == Load8(o + n - 8);
        return Load8(prefix + 8) == Load8(o + 8) && std::memcmp(keyData + 16, o + 16, n - 16) == 0;
      }
      if (n >= 4) return Load4(prefix) == Load4(o) && Load4(prefix + n - 4) == Load4(o + n - 4);
      for (size_t i = 0; i < n; ++i)
        if (prefix[i] != o[i]) return false;
      return true;
    }
    static uint64_t Load8(const char* p) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      return v;
    }
    static uint32_t Load4(const char* p) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    uint64_t hash = 0;
    const char* keyData = nullptr;
    uint32_t keySize = 0;  // keys are words: far below 4 GiB
    bool used = false;
    char prefix[kInline] = {};
    Value value{};
  };

  size_t Mask() const { return m_slots.size() - 1; }
  void Place(const Slot& slot) {
    size_t i = slot.hash & Mask();
    while (m_slots[i].used) i = (i + 1) & Mask();
    m_slots[i] = slot;
  }
  void Grow() {
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    for (const Slot& slot : old)
      if (slot.used) Place(slot);
  }

  std::vector<Slot> m_slots;
  size_t m_size = 0;
};
