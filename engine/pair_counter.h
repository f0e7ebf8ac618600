#pragma once

#include <cstdint>
#include <vector>

// Counts keyed by a pair of 32-bit numbers (for example a word and a
// category) in one open-addressing table, so that counting touches a single
// slot instead of following pointers through per-word lists. Each pair also
// remembers a number of the caller's (where its record lives).
class CPairCounter {
 public:
  struct Slot {
    uint64_t key = 0;
    int32_t record = -1;  // the caller's number for the pair; -1 while the slot is free
    int32_t count = 0;
  };

  CPairCounter() { m_slots.resize(1024); }

  // The slot of the pair; a new pair gets record -1 and count 0 for the
  // caller to fill in.
  Slot& At(uint32_t first, uint32_t second) {
    if ((m_size + 1) * 2 > m_slots.size()) Grow();
    const uint64_t key = (uint64_t{first} << 32) | second;
    for (size_t i = Mix(key) & Mask();; i = (i + 1) & Mask()) {
      Slot& slot = m_slots[i];
      if (slot.record < 0) {
        slot.key = key;
        ++m_size;
        return slot;
      }
      if (slot.key == key) return slot;
    }
  }

  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const Slot& slot : m_slots)
      if (slot.record >= 0) visit(static_cast<uint32_t>(slot.key >> 32), static_cast<uint32_t>(slot.key), slot);
  }

  void Clear() {
    m_slots.assign(1024, Slot{});
    m_size = 0;
  }
  bool empty() const { return m_size == 0; }

 private:
  static uint64_t Mix(uint64_t key) {
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    return key ^ (key >> 29);
  }
  size_t Mask() const { return m_slots.size() - 1; }
  void Grow() {
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    for (const Slot& slot : old) {
      if (slot.record < 0) continue;
      size_t i = Mix(slot.key) & Mask();
      while (m_slots[i].record >= 0) i = (i + 1) & Mask();
      m_slots[i] = slot;
    }
  }

  std::vector<Slot> m_slots;
  size_t m_size = 0;
};
