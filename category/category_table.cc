#include "category/category_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace orvan {

namespace {

constexpr bool FieldsFitAKey() {
  for (const FactorSlot& s : kFactorSlots) {
    if (s.field.width > 12) return false;
  }
  return true;
}
static_assert(FieldsFitAKey(), "a factor field must fit a key");
// The masks of CountFactor keep a field's bytes as the low bytes of a word.
static_assert(std::endian::native == std::endian::little);

constexpr size_t kFirstSlots = 16;

}  // namespace

bool IsValueOrderedSlot(int j) {
  return std::find(kValueOrderedSlots.begin(), kValueOrderedSlots.end(), j) !=
         kValueOrderedSlots.end();
}

CategoryTable::CategoryTable() { Clear(); }

void CategoryTable::Clear() {
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    Factor& f = factor(j);
    f = Factor();
    f.width = static_cast<size_t>(FactorSlotOf(j).field.width);
    f.slots.assign(kFirstSlots, Slot());
    f.mask = kFirstSlots - 1;
    f.shift = 64 - std::countr_zero(kFirstSlots);
  }
}

CategoryTable::Key CategoryTable::Pack(std::string_view value) {
  char bytes[kKeyBytes] = {};
  std::memcpy(bytes, value.data(), std::min(value.size(), sizeof(bytes)));
  Key k;
  std::memcpy(&k.lo, bytes, 8);
  std::memcpy(&k.hi, bytes + 8, 4);
  return k;
}

namespace {
// Multiplicative hashing: the top bits of the product, as many as the
// table has slots, are its first slot.
inline uint64_t HashOf(uint64_t lo, uint32_t hi) {
  return (lo + uint64_t{hi} * 0xC2B2AE3D27D4EB4Full) * 0x9E3779B97F4A7C15ull;
}
}  // namespace

int32_t CategoryTable::Factor::Find(const Key& key) const {
  for (size_t i = HashOf(key.lo, key.hi) >> shift;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.id < 0) return -1;
    if (s.lo == key.lo && s.hi == key.hi) return s.id;
  }
}

inline int32_t CategoryTable::Factor::FindOrAdd(const Key& key, std::string_view value) {
  size_t i = HashOf(key.lo, key.hi) >> shift;
  for (;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.lo == key.lo && s.hi == key.hi && s.id >= 0) return s.id;
    if (s.id < 0) return Add(i, key, value);
  }
}

int32_t CategoryTable::Factor::Add(size_t slot, const Key& key, std::string_view value) {
  const int32_t id = count();
  slots[slot] = Slot{key.lo, key.hi, id};
  values.append(value);
  counts.push_back(0);
  // At most half full, so probes stay short and a free slot always ends one.
  if (counts.size() * 2 > slots.size()) Grow();
  return id;
}

void CategoryTable::Factor::Grow() {
  std::vector<Slot> old = std::move(slots);
  slots.assign(old.size() * 2, Slot());
  mask = slots.size() - 1;
  --shift;
  for (const Slot& s : old) {
    if (s.id < 0) continue;
    size_t i = HashOf(s.lo, s.hi) >> shift;
    while (slots[i].id >= 0) i = (i + 1) & mask;
    slots[i] = s;
  }
}

std::string_view CategoryTable::Value(int j, int32_t k) const {
  const Factor& f = factor(j);
  return f.value_of_id(f.order[static_cast<size_t>(k - 1)]);
}

int32_t CategoryTable::Count(int j, int32_t k) const {
  const Factor& f = factor(j);
  return f.counts[static_cast<size_t>(f.order[static_cast<size_t>(k - 1)])];
}

int32_t CategoryTable::FindCategoryIndex(int j, std::string_view text) const {
  const Factor& f = factor(j);
  if (text.size() != f.width || f.number.size() != f.counts.size()) return 0;
  const int32_t id = f.Find(Pack(text));
  return id < 0 ? 0 : f.number[static_cast<size_t>(id)];
}

void CategoryTable::CountFactor(int j, std::string_view records, int64_t count, int32_t* ids,
                                size_t stride) {
  Factor& f = factor(j);
  const size_t offset = static_cast<size_t>(FactorSlotOf(j).field.offset);
  // Where 12 bytes can be read from the field's start, the key is the
  // words read there with the bytes past the field masked off.
  const uint64_t mask_lo = f.width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * f.width)) - 1;
  const uint32_t mask_hi = f.width <= 8    ? 0
                           : f.width >= 12 ? ~uint32_t{0}
                                           : (uint32_t{1} << (8 * (f.width - 8))) - 1;
  const char* const end = records.data() + records.size();
  // A horse's runs follow each other in a factor file, and many codes stay
  // the same from run to run: the last value's id is checked first.
  Key last;
  int32_t last_id = -1;
  for (int64_t r = 0; r < count; ++r) {
    const char* at = records.data() + static_cast<size_t>(r) * kFactorRecordLength + offset;
    Key key;
    if (end - at >= static_cast<ptrdiff_t>(kKeyBytes)) {
      std::memcpy(&key.lo, at, 8);
      std::memcpy(&key.hi, at + 8, 4);
      key.lo &= mask_lo;
      key.hi &= mask_hi;
    } else {
      key = Pack(std::string_view(at, f.width));
    }
    int32_t id = last_id;
    if (id < 0 || !(key == last)) {
      id = f.FindOrAdd(key, std::string_view(at, f.width));
      last = key;
      last_id = id;
    }
    ++f.counts[static_cast<size_t>(id)];
    ids[static_cast<size_t>(r) * stride] = id;
  }
}

void CategoryTable::MergeFactor(int j, const CategoryTable& part, std::vector<int32_t>* ids) {
  Factor& f = factor(j);
  const Factor& p = part.factor(j);
  ids->resize(p.counts.size());
  for (size_t k = 0; k < p.counts.size(); ++k) {
    const std::string_view value = p.value_of_id(static_cast<int32_t>(k));
    const int32_t id = f.FindOrAdd(Pack(value), value);
    f.counts[static_cast<size_t>(id)] += p.counts[k];
    (*ids)[k] = id;
  }
}

void CategoryTable::SortFactor(int j) {
  Factor& f = factor(j);
  const size_t c = f.counts.size();
  f.order.resize(c);
  std::iota(f.order.begin(), f.order.end(), 0);
  const std::span<int32_t> ids(f.order);
  const int64_t hi = static_cast<int64_t>(c) - 1;
  if (IsValueOrderedSlot(j)) {
    std::vector<std::string_view> keys(c);
    for (size_t id = 0; id < c; ++id) keys[id] = f.value_of_id(static_cast<int32_t>(id));
    SortCategoriesByValue<int32_t>(keys, ids, 0, hi);
  } else {
    std::vector<int32_t> keys = f.counts;
    SortCategoriesByCount<int32_t>(keys, ids, 0, hi);
  }
  f.number.resize(c);
  for (size_t k = 0; k < c; ++k)
    f.number[static_cast<size_t>(f.order[k])] = static_cast<int32_t>(k) + 1;
}

}  // namespace orvan
