/*
 * Turns the texts of a factor into counted, numbered categories. CountFactor gives new texts ids
 * in the order met, MergeFactor carries a part's ids over into this table, and SortFactor derives
 * the numbers that Value, Count and FindCategoryIndex work with. Values, keys and counts stay in
 * id order throughout; sorting only fills two index arrays. Once texts are added, a factor must be
 * sorted again before it is read by number.
 */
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

// Must be a power of two, as mask and shift derive from it: 16 gives mask 15 and shift 60, which
// leaves the top 4 bits of a hash as a slot from 0 to 15.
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

// The loop has no bound of its own. It ends because the map is kept at most half full, and since
// entries are never removed one by one, the first free slot proves the key absent.
int32_t CategoryTable::Factor::Find(const Key& key) const {
  for (size_t i = HashOf(key.lo, key.hi) >> shift;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.id < 0) return -1;
    if (s.lo == key.lo && s.hi == key.hi) return s.id;
  }
}

inline int32_t CategoryTable::Factor::FindOrAdd(Key key, std::string_view value) {
  const Slot& s = slots[HashOf(key.lo, key.hi) >> shift];
  // The id test is needed: a field of NULs packs to the same zeros that a free slot holds.
  if (s.lo == key.lo && s.hi == key.hi && s.id >= 0) [[likely]]
    return s.id;
  return FindOrAddBeyondFirstSlot(key, value);
}

__attribute__((noinline)) int32_t CategoryTable::Factor::FindOrAddBeyondFirstSlot(
    Key key, std::string_view value) {
  size_t i = HashOf(key.lo, key.hi) >> shift;
  for (;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.lo == key.lo && s.hi == key.hi && s.id >= 0) return s.id;
    if (s.id < 0) return Add(i, key, value);
  }
}

// The id is the count before the push, so it indexes values, keys and counts alike. The ninth text
// makes 18 > 16 and doubles the map to 32 slots.
int32_t CategoryTable::Factor::Add(size_t slot, const Key& key, std::string_view value) {
  const int32_t id = count();
  slots[slot] = Slot{key.lo, key.hi, id};
  values.append(value);
  keys.push_back(key);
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

// Needs SortFactor to have run and k in 1..C(j); neither is checked. The view points into the
// factor's values, so do not hold it across an added text or a Clear.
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
  // The length test stops a shorter text from matching through its zero padding. Fewer numbers
  // than categories means texts came in after the last sort, and 0 is returned rather than reading
  // past the end of number.
  if (text.size() != f.width || f.number.size() != f.counts.size()) return 0;
  const int32_t id = f.Find(Pack(text));
  return id < 0 ? 0 : f.number[static_cast<size_t>(id)];
}

template <typename Id>
void CategoryTable::CountFactor(int j, std::string_view records, int64_t count, Id* ids,
                                size_t stride) {
  Factor& f = factor(j);
  const size_t offset = static_cast<size_t>(FactorSlotOf(j).field.offset);
  // Where 12 bytes can be read from the field's start, the key is the
  // words read there with the bytes past the field masked off; that is
  // every record but the last one or two.
  const uint64_t mask_lo = f.width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * f.width)) - 1;
  const uint32_t mask_hi = f.width <= 8    ? 0
                           : f.width >= 12 ? ~uint32_t{0}
                                           : (uint32_t{1} << (8 * (f.width - 8))) - 1;
  // Counts the records with 12 readable bytes from the field on. If a record had 100 bytes, three
  // records and offset 92 would give (300 - 92 - 12) / 100 + 1 = 2, and the third would go through
  // Pack. The size test keeps the unsigned subtraction from wrapping.
  const int64_t wide =
      records.size() < offset + kKeyBytes
          ? 0
          : std::min<int64_t>(count, static_cast<int64_t>((records.size() - offset - kKeyBytes) /
                                                          kFactorRecordLength) +
                                         1);
  // The map's first slot is checked here, with the map's arrays held in
  // locals; the rest of a lookup may grow them.
  const Slot* slots = f.slots.data();
  int shift = f.shift;
  int32_t* counts = f.counts.data();
  const auto count_one = [&](int64_t r, const char* at, Key key) {
    const Slot& s = slots[HashOf(key.lo, key.hi) >> shift];
    int32_t id;
    if (s.lo == key.lo && s.hi == key.hi && s.id >= 0) [[likely]] {
      id = s.id;
    } else {
      id = f.FindOrAddBeyondFirstSlot(key, std::string_view(at, f.width));
      slots = f.slots.data();
      shift = f.shift;
      counts = f.counts.data();
    }
    ++counts[id];
    ids[static_cast<size_t>(r) * stride] = static_cast<Id>(id);
  };
  const char* at = records.data() + offset;
  int64_t r = 0;
  for (; r < wide; ++r, at += kFactorRecordLength) {
    Key key;
    std::memcpy(&key.lo, at, 8);
    std::memcpy(&key.hi, at + 8, 4);
    key.lo &= mask_lo;
    key.hi &= mask_hi;
    count_one(r, at, key);
  }
  for (; r < count; ++r, at += kFactorRecordLength) {
    count_one(r, at, Pack(std::string_view(at, f.width)));
  }
}

template void CategoryTable::CountFactor<int32_t>(int, std::string_view, int64_t, int32_t*, size_t);
template void CategoryTable::CountFactor<uint16_t>(int, std::string_view, int64_t, uint16_t*,
                                                   size_t);

// Walks the part in id order, which keeps new texts in file order. With A, B here and C, A in the
// part, C becomes id 2 and A stays 0, so ids is {2, 0}.
void CategoryTable::MergeFactor(int j, const CategoryTable& part, std::vector<int32_t>* ids) {
  Factor& f = factor(j);
  const Factor& p = part.factor(j);
  ids->resize(p.counts.size());
  for (size_t k = 0; k < p.counts.size(); ++k) {
    const int32_t id = f.FindOrAdd(p.keys[k], p.value_of_id(static_cast<int32_t>(k)));
    f.counts[static_cast<size_t>(id)] += p.counts[k];
    (*ids)[k] = id;
  }
}

void CategoryTable::SortFactor(int j) {
  Factor& f = factor(j);
  const size_t c = f.counts.size();
  f.order.resize(c);
  // Starts from id order, not from an earlier result: the order of equal counts depends on the
  // start, and this way sorting twice gives the same numbers.
  std::iota(f.order.begin(), f.order.end(), 0);
  const std::span<int32_t> ids(f.order);
  // No categories give hi = -1, and the sort returns at once.
  const int64_t hi = static_cast<int64_t>(c) - 1;
  if (IsValueOrderedSlot(j)) {
    std::vector<std::string_view> keys(c);
    for (size_t id = 0; id < c; ++id) keys[id] = f.value_of_id(static_cast<int32_t>(id));
    SortCategoriesByValue<int32_t>(keys, ids, 0, hi);
  } else {
    std::vector<int32_t> keys = f.counts;
    SortCategoriesByCount<int32_t>(keys, ids, 0, hi);
  }
  // Inverts order: counts {5, 3, 9} sort to order {2, 0, 1}, which makes number {2, 3, 1}.
  f.number.resize(c);
  for (size_t k = 0; k < c; ++k)
    f.number[static_cast<size_t>(f.order[k])] = static_cast<int32_t>(k) + 1;
}

}  // namespace orvan
