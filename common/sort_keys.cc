#include "common/sort_keys.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace orvan {

KeyArray::KeyArray(size_t width, int32_t n)
    : width_(width),
      n_(n < 0 ? 0 : n),
      keys_((static_cast<size_t>(n_) + 1) * width, ' '),
      record_numbers_(static_cast<size_t>(n_) + 1) {
  for (int32_t i = 0; i <= n_; ++i) record_numbers_[static_cast<size_t>(i)] = i;
}

void KeyArray::SetKey(int32_t i, std::string_view key) {
  char* dst = mutable_key(i);
  size_t n = std::min(key.size(), width_);
  std::memcpy(dst, key.data(), n);
  std::memset(dst + n, ' ', width_ - n);
}

namespace {

static_assert(std::endian::native == std::endian::little,
              "keys are compared as little-endian words");

// The bytes [off, width) of a key (fewer than eight) as one big-endian word.
inline uint64_t TailWord(const char* p, size_t off, size_t width) {
  uint64_t w = 0;
  for (size_t i = off; i < width; ++i) w = (w << 8) | static_cast<unsigned char>(p[i]);
  return w;
}

// Byte order of two keys of `width` bytes, as memcmp gives it, eight bytes
// at a time: the sort spends most of its time here.
inline int CompareKeys(const char* a, const char* b, size_t width) {
  size_t off = 0;
  for (; off + 8 <= width; off += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + off, 8);
    std::memcpy(&y, b + off, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  if (off == width) return 0;
  uint64_t x = TailWord(a, off, width), y = TailWord(b, off, width);
  return x == y ? 0 : (x < y ? -1 : 1);
}

inline void SwapBytes(char* a, char* b, size_t width) {
  size_t off = 0;
  for (; off + 8 <= width; off += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + off, 8);
    std::memcpy(&y, b + off, 8);
    std::memcpy(a + off, &y, 8);
    std::memcpy(b + off, &x, 8);
  }
  for (; off < width; ++off) std::swap(a[off], b[off]);
}

}  // namespace

void KeyArray::Swap(int32_t a, int32_t b) {
  SwapBytes(mutable_key(a), mutable_key(b), width_);
  std::swap(record_numbers_[static_cast<size_t>(a)], record_numbers_[static_cast<size_t>(b)]);
}

namespace {

// The partition steps of the window's quicksort, with the recursion turned
// into a stack. The two sub-ranges never overlap, so the order in which they
// are sorted does not change the result; the smaller is done first to keep
// the stack short.
template <bool kAscending>
void SortKeys(KeyArray* keys, int32_t lo, int32_t hi) {
  if (lo < 1) lo = 1;
  if (hi > keys->size()) hi = keys->size();
  if (hi <= lo) return;
  const size_t width = keys->width();
  std::string pivot(width, ' ');
  auto cmp = [&](int32_t i) {  // key i against the pivot
    return CompareKeys(keys->mutable_key(i), pivot.data(), width);
  };
  std::vector<std::pair<int32_t, int32_t>> stack;
  stack.emplace_back(lo, hi);
  while (!stack.empty()) {
    auto [l, h] = stack.back();
    stack.pop_back();
    // A copy of the middle key, taken before any exchange.
    std::memcpy(pivot.data(), keys->mutable_key(l + (h - l) / 2), width);
    int32_t i = l;
    int32_t j = h;
    for (;;) {
      if constexpr (kAscending) {
        while (cmp(i) < 0) ++i;
        while (cmp(j) > 0) --j;
      } else {
        while (cmp(i) > 0) ++i;
        while (cmp(j) < 0) --j;
      }
      if (i >= j) break;
      keys->Swap(i, j);
      ++i;
      --j;
    }
    bool left = l < i - 1;
    bool right = h > j + 1;
    if (left && right) {
      // Push the larger range first so the smaller is sorted next.
      if (i - 1 - l > h - (j + 1)) {
        stack.emplace_back(l, i - 1);
        stack.emplace_back(j + 1, h);
      } else {
        stack.emplace_back(j + 1, h);
        stack.emplace_back(l, i - 1);
      }
    } else if (left) {
      stack.emplace_back(l, i - 1);
    } else if (right) {
      stack.emplace_back(j + 1, h);
    }
  }
}

bool SameRun(const KeyArray& keys, int32_t a, int32_t b, size_t compare_length) {
  std::string_view ka = keys.key(a);
  std::string_view kb = keys.key(b);
  if (compare_length != kWholeKey) {
    ka = ka.substr(0, std::min(compare_length, ka.size()));
    kb = kb.substr(0, std::min(compare_length, kb.size()));
  }
  return ka == kb;
}

}  // namespace

void SortKeysAscending(KeyArray* keys, int32_t lo, int32_t hi) { SortKeys<true>(keys, lo, hi); }

void SortKeysDescending(KeyArray* keys, int32_t lo, int32_t hi) { SortKeys<false>(keys, lo, hi); }

std::vector<int32_t> ChooseOnePerKey(const KeyArray& keys, KeepVariant variant,
                                     size_t compare_length) {
  std::vector<int32_t> chosen;
  const int32_t n = keys.size();
  if (variant == KeepVariant::kFirstRecord) {
    // Position 0 is the empty key, so position 1 always begins a run.
    for (int32_t i = 0; i < n; ++i) {
      if (!SameRun(keys, i, i + 1, compare_length)) chosen.push_back(keys.record_number(i + 1));
    }
  } else {
    for (int32_t i = 1; i <= n; ++i) {
      if (i == n || !SameRun(keys, i, i + 1, compare_length)) {
        chosen.push_back(keys.record_number(i));
      }
    }
  }
  return chosen;
}

int32_t KeepOnePerKey(const KeyArray& keys, KeepVariant variant, const ReadRecordFn& read,
                      const RecordFilterFn& filter, const WriteRecordFn& write,
                      StepFailures* failures, size_t compare_length) {
  int32_t count = 0;
  std::string record;
  for (int32_t r : ChooseOnePerKey(keys, variant, compare_length)) {
    if (!failures->Note(read(r, &record))) continue;
    if (!filter(record)) continue;
    if (!failures->Note(write(count + 1, record))) continue;
    ++count;
  }
  return count;
}

int32_t KeepOnePerKey(const KeyArray& keys, KeepVariant variant, const RecordFileView& source,
                      const RecordFilterFn& filter, BufferedWriter* target, size_t compare_length) {
  int32_t count = 0;
  for (int32_t r : ChooseOnePerKey(keys, variant, compare_length)) {
    std::string_view record = source.record(r);
    if (!filter(record)) continue;
    target->Write(record);
    ++count;
  }
  return count;
}

}  // namespace orvan
