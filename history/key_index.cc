/*
 * Finds a key's first and last row by linear probing, and chains its rows in order through an
 * array indexed by row number. Add claims an empty slot for a new key, or links the row behind the
 * last one of a known key. Row 0 means "none" throughout, so it can never be added as a row.
 */
#include "history/key_index.h"

#include <cstring>

namespace orvan {

void KeyIndex::Reset(size_t rows) {
  size_t size = 16;
  while (size < 2 * rows) size *= 2;
  slots_.assign(size, Slot());
  keys_ = 0;
  next_.clear();
}

uint64_t KeyIndex::Hash(std::string_view key) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
  size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, key.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // The last 0 to 7 bytes are padded with zeros; the length in the seed keeps keys that differ
  // only in trailing zero bytes apart.
  uint64_t w = 0;
  std::memcpy(&w, key.data() + i, key.size() - i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

const KeyIndex::Slot* KeyIndex::Find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.first == 0) return nullptr;
    if (s.key == key) return &s;
  }
}

void KeyIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot());
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.first == 0) continue;
    size_t i = Hash(s.key) & mask;
    while (slots_[i].first != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

bool KeyIndex::Add(std::string_view key, uint32_t n) {
  // Growing before the probe keeps half the slots empty, without which a probe for an absent key
  // might never end. With 16 slots the ninth key doubles them.
  if (2 * (keys_ + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = Hash(key) & mask;
  while (slots_[i].first != 0 && slots_[i].key != key) i = (i + 1) & mask;
  Slot& s = slots_[i];
  if (s.first == 0) {
    s = Slot{key, n, n};
    ++keys_;
    return true;
  }
  if (next_.size() <= n) next_.resize(static_cast<size_t>(n) + 1, 0);
  next_[s.last] = n;
  s.last = n;
  return false;
}

uint32_t KeyIndex::First(std::string_view key) const {
  const Slot* s = Find(key);
  return s == nullptr ? 0 : s->first;
}

uint32_t KeyIndex::Last(std::string_view key) const {
  const Slot* s = Find(key);
  return s == nullptr ? 0 : s->last;
}

}  // namespace orvan
