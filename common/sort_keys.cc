#include "common/sort_keys.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "common/cpus.h"

namespace orvan {

namespace {

// Spare bytes after the last key, so the sort may load eight bytes at any
// key of fewer than eight.
constexpr size_t kKeyPad = 8;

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

// Arrays of at least this many positions are filled, and walked, by
// several threads.
constexpr int32_t kThreadedFillFrom = 1 << 18;
constexpr int kMaxFillThreads = 8;

// The threads for a pass over n positions: one below kThreadedFillFrom.
int PassThreads(int32_t n) {
  if (n < kThreadedFillFrom) return 1;
  return static_cast<int>(std::min<unsigned>(
      static_cast<unsigned>(UsableCpus()),
      std::min<unsigned>(kMaxFillThreads, static_cast<unsigned>(n / (kThreadedFillFrom / 4)))));
}

// Runs run(t, lo, hi) over slices t = 0 .. threads - 1 that cover
// [begin, end) in order, slice 0 on the calling thread, the others on
// threads of their own when threads can be had (else on the caller).
template <typename Run>
void RunSlices(size_t begin, size_t end, int threads, const Run& run) {
  const size_t n = end - begin;
  const size_t per_thread = (n + static_cast<size_t>(threads) - 1) / static_cast<size_t>(threads);
  auto slice = [&](int t) {
    const size_t lo = begin + std::min(n, static_cast<size_t>(t) * per_thread);
    run(t, lo, std::min(end, lo + per_thread));
  };
  std::vector<std::thread> pool;
  int started = 1;  // slices 1 .. started - 1 have a thread
  try {
    pool.reserve(static_cast<size_t>(threads - 1));
    for (; started < threads; ++started) pool.emplace_back(slice, started);
  } catch (const std::system_error&) {
    // The calling thread runs the rest.
  } catch (const std::bad_alloc&) {
  }
  slice(0);
  for (int t = started; t < threads; ++t) slice(t);
  for (std::thread& t : pool) t.join();
}

}  // namespace

KeyArray::KeyArray(size_t width, int32_t n) : width_(width), n_(n < 0 ? 0 : n) {
  const size_t positions = static_cast<size_t>(n_) + 1;
  if (!keys_.Reset(positions * width + kKeyPad) ||
      !record_numbers_.Reset(positions * sizeof(int32_t))) {
    throw std::bad_alloc();
  }
  std::memset(keys_.data() + positions * width, ' ', kKeyPad);
  // Positions lo..hi-1: blank keys, record number i = i.
  RunSlices(0, positions, PassThreads(n_), [this, width](int, size_t lo, size_t hi) {
    std::memset(keys_.data() + lo * width, ' ', (hi - lo) * width);
    int32_t* numbers = this->numbers();
    for (size_t i = lo; i < hi; ++i) numbers[i] = static_cast<int32_t>(i);
  });
}

KeyArray::KeyArray(const KeyArray& other)
    : width_(other.width_),
      n_(other.n_),
      keys_(other.keys_),
      record_numbers_(other.record_numbers_) {}

KeyArray& KeyArray::operator=(const KeyArray& other) {
  if (this != &other) *this = KeyArray(other);
  return *this;
}

void KeyArray::SetKey(int32_t i, std::string_view key) {
  char* dst = mutable_key(i);
  size_t n = std::min(key.size(), width_);
  std::memcpy(dst, key.data(), n);
  std::memset(dst + n, ' ', width_ - n);
}

void KeyArray::Swap(int32_t a, int32_t b) {
  SwapBytes(mutable_key(a), mutable_key(b), width_);
  std::swap(numbers()[static_cast<size_t>(a)], numbers()[static_cast<size_t>(b)]);
}

// The sort's way into the arrays of a KeyArray.
struct KeyArrayInternals {
  static int32_t* record_numbers(KeyArray* keys) { return keys->numbers(); }
};

namespace {

static_assert(std::endian::native == std::endian::little,
              "keys are compared as byte-swapped little-endian words");

// Eight key bytes as one number whose order is their byte order (unsigned).
inline uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return __builtin_bswap64(w);
}

// How a key of `width` bytes is cut into words: words at 0, 8, 16, ... and
// the last at width - 8, overlapping the one before it (where the bytes they
// share are already known to be equal). A key of fewer than eight bytes is
// one word of its first eight bytes, shifted to drop those after the key.
struct KeyShape {
  explicit KeyShape(size_t w)
      : width(w),
        words((w + 7) / 8),
        last(w >= 8 ? w - 8 : 0),
        shift(w >= 8 ? 0 : static_cast<int>(64 - 8 * w)) {}
  size_t width;
  size_t words;
  size_t last;  // offset of the last word
  int shift;    // right shift of the last word
};

// The partition steps of the window's quicksort over one key width. Words
// is the number of words of a key, fixed at compile time for the usual
// widths (1 to 4 words, keys of up to 32 bytes), or 0 for any.
template <bool kAscending, int kWords>
class Partitioner {
 public:
  explicit Partitioner(KeyArray* keys)
      : base_(keys->mutable_key(0)),
        record_numbers_(KeyArrayInternals::record_numbers(keys)),
        shape_(keys->width()) {
    if constexpr (kWords == 0) any_pivot_.resize(std::max<size_t>(shape_.words, 1));
  }

  // One partition of l..h (l < h): on return l..i-1 and j+1..h are left
  // to sort, as the window's sort leaves them.
  void Partition(int32_t l, int32_t h, int32_t* i_out, int32_t* j_out) {
    // Everything the scans use is local, so it stays in registers across
    // the byte stores of an exchange.
    char* const base = base_;
    int32_t* const numbers = record_numbers_;
    const size_t width = shape_.width;
    const size_t last = shape_.last;
    const int shift = shape_.shift;
    size_t words;
    uint64_t fixed_pivot[kWords > 0 ? kWords : 1];
    uint64_t* pivot;
    if constexpr (kWords > 0) {
      words = kWords;
      pivot = fixed_pivot;
    } else {
      words = shape_.words;
      pivot = any_pivot_.data();
    }
    auto key = [&](int32_t i) { return base + static_cast<size_t>(i) * width; };
    // Key i against the pivot, as memcmp of the key bytes would order them.
    auto compare = [&](int32_t i) {
      if (words == 0) return 0;
      const char* p = key(i);
      for (size_t w = 0; w + 1 < words; ++w) {
        const uint64_t x = Word(p + 8 * w);
        if (x != pivot[w]) return x < pivot[w] ? -1 : 1;
      }
      const uint64_t x = Word(p + last) >> shift;
      const uint64_t y = pivot[words - 1];
      return x == y ? 0 : (x < y ? -1 : 1);
    };
    auto swap = [&](int32_t a, int32_t b) {
      char* pa = key(a);
      char* pb = key(b);
      if constexpr (kWords > 0) {
        if (width >= 8) {
          // Every word of both keys is read before any is written, so the
          // overlapping last word carries the right bytes.
          uint64_t x[kWords], y[kWords];
          for (int w = 0; w + 1 < kWords; ++w) {
            std::memcpy(&x[w], pa + 8 * w, 8);
            std::memcpy(&y[w], pb + 8 * w, 8);
          }
          std::memcpy(&x[kWords - 1], pa + last, 8);
          std::memcpy(&y[kWords - 1], pb + last, 8);
          for (int w = 0; w + 1 < kWords; ++w) {
            std::memcpy(pa + 8 * w, &y[w], 8);
            std::memcpy(pb + 8 * w, &x[w], 8);
          }
          std::memcpy(pa + last, &y[kWords - 1], 8);
          std::memcpy(pb + last, &x[kWords - 1], 8);
        } else {
          SwapBytes(pa, pb, width);
        }
      } else {
        SwapBytes(pa, pb, width);
      }
      std::swap(numbers[a], numbers[b]);
    };

    // A copy of the middle key, taken before any exchange.
    if (words > 0) {
      const char* p = key(l + (h - l) / 2);
      for (size_t w = 0; w + 1 < words; ++w) pivot[w] = Word(p + 8 * w);
      pivot[words - 1] = Word(p + last) >> shift;
    }
    int32_t i = l;
    int32_t j = h;
    for (;;) {
      if constexpr (kAscending) {
        while (compare(i) < 0) ++i;
        while (compare(j) > 0) --j;
      } else {
        while (compare(i) > 0) ++i;
        while (compare(j) < 0) --j;
      }
      if (i >= j) break;
      swap(i, j);
      ++i;
      --j;
    }
    *i_out = i;
    *j_out = j;
  }

 private:
  char* const base_;  // key 0
  int32_t* const record_numbers_;
  const KeyShape shape_;
  std::vector<uint64_t> any_pivot_;  // the pivot's words when kWords is 0
};

using Range = std::pair<int32_t, int32_t>;

// Ranges of at least this many positions are worth handing to another
// thread; below it a thread's start-up is a good part of the work. (A
// range of 16384 keys takes a few hundred microseconds to sort, a thread a
// few tens to start.)
constexpr int32_t kSplitFrom = 1 << 14;

// The ranges waiting for a thread, shared by the sorting threads. Every
// range in it is disjoint from every other range being sorted, so which
// thread sorts it, and when, does not change the result.
class SharedRanges {
 public:
  explicit SharedRanges(Range all) { ranges_.push_back(all); }

  void Push(Range r) {
    std::lock_guard<std::mutex> lock(mu_);
    ranges_.push_back(r);
    changed_.notify_one();
  }

  // The next range to sort; false once every range is sorted. The caller
  // calls Done() after each range it was given.
  bool Take(Range* r) {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [&] { return !ranges_.empty() || busy_ == 0; });
    if (ranges_.empty()) return false;
    *r = ranges_.back();
    ranges_.pop_back();
    ++busy_;
    return true;
  }

  void Done() {
    std::lock_guard<std::mutex> lock(mu_);
    // Nothing can be pushed once no thread holds a range.
    if (--busy_ == 0 && ranges_.empty()) changed_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<Range> ranges_;
  int busy_ = 0;  // threads sorting a range taken from here
};

// Sorts the range and all it splits into. The two sub-ranges of a partition
// never overlap, so the order in which they are sorted does not change the
// result; the smaller is done first to keep the stack short. With shared
// ranges, the larger of two large sub-ranges goes to another thread.
template <bool kAscending, int kWords>
void SortRange(KeyArray* keys, Range all, SharedRanges* shared) {
  Partitioner<kAscending, kWords> part(keys);
  std::vector<Range> stack;
  stack.push_back(all);
  while (!stack.empty()) {
    auto [l, h] = stack.back();
    stack.pop_back();
    int32_t i, j;
    part.Partition(l, h, &i, &j);
    const bool left = l < i - 1;
    const bool right = h > j + 1;
    if (left && right) {
      Range small{l, i - 1}, large{j + 1, h};
      if (i - 1 - l > h - (j + 1)) std::swap(small, large);
      if (shared != nullptr && small.second - small.first + 1 >= kSplitFrom) {
        shared->Push(large);
      } else {
        stack.push_back(large);
      }
      stack.push_back(small);
    } else if (left) {
      stack.emplace_back(l, i - 1);
    } else if (right) {
      stack.emplace_back(j + 1, h);
    }
  }
}

int SortThreads(int threads, int32_t positions) {
  if (threads <= 0) threads = UsableCpus();
  // About one thread per two ranges that can be handed on.
  return std::max(1, std::min(threads, positions / kSplitFrom));
}

template <bool kAscending, int kWords>
void SortKeysWith(KeyArray* keys, Range all, int threads) {
  if (threads <= 1) {
    SortRange<kAscending, kWords>(keys, all, nullptr);
    return;
  }
  SharedRanges shared(all);
  auto work = [&] {
    for (Range r; shared.Take(&r);) {
      SortRange<kAscending, kWords>(keys, r, &shared);
      shared.Done();
    }
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(static_cast<size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the same result, later.
  } catch (const std::bad_alloc&) {
  }
  work();
  for (std::thread& t : pool) t.join();
}

template <bool kAscending>
void SortKeys(KeyArray* keys, int32_t lo, int32_t hi, int threads) {
  if (lo < 1) lo = 1;
  if (hi > keys->size()) hi = keys->size();
  if (hi <= lo) return;
  const Range all{lo, hi};
  threads = SortThreads(threads, hi - lo + 1);
  switch (KeyShape(keys->width()).words) {
    case 1:
      return SortKeysWith<kAscending, 1>(keys, all, threads);
    case 2:
      return SortKeysWith<kAscending, 2>(keys, all, threads);
    case 3:
      return SortKeysWith<kAscending, 3>(keys, all, threads);
    case 4:
      return SortKeysWith<kAscending, 4>(keys, all, threads);
    default:
      return SortKeysWith<kAscending, 0>(keys, all, threads);
  }
}

}  // namespace

void SortKeysAscending(KeyArray* keys, int32_t lo, int32_t hi) { SortKeys<true>(keys, lo, hi, 0); }

void SortKeysDescending(KeyArray* keys, int32_t lo, int32_t hi) {
  SortKeys<false>(keys, lo, hi, 0);
}

void SortKeysAscending(KeyArray* keys, int32_t lo, int32_t hi, int threads) {
  SortKeys<true>(keys, lo, hi, threads);
}

void SortKeysDescending(KeyArray* keys, int32_t lo, int32_t hi, int threads) {
  SortKeys<false>(keys, lo, hi, threads);
}

std::vector<int32_t> ChooseOnePerKey(const KeyArray& keys, KeepVariant variant,
                                     size_t compare_length) {
  std::vector<int32_t> chosen;
  const int32_t n = keys.size();
  if (n == 0) return chosen;
  // Neighbours are compared on their first `compared` bytes. Position 0 is
  // the empty key, so position 1 begins a run unless no byte is compared.
  const size_t width = keys.width();
  const size_t compared = std::min(compare_length, width);
  // A run ends at position i (1 <= i < n) when i and i + 1 differ; the
  // first record takes the position after each end, the last the end.
  const int32_t taken = variant == KeepVariant::kFirstRecord ? 1 : 0;
  auto ends = [&](size_t lo, size_t hi, std::vector<int32_t>* out) {
    for (size_t i = lo; i < hi; ++i) {
      const char* p = keys.key(static_cast<int32_t>(i)).data();
      if (std::memcmp(p, p + width, compared) != 0) {
        out->push_back(keys.record_number(static_cast<int32_t>(i) + taken));
      }
    }
  };
  if (variant == KeepVariant::kFirstRecord && compared > 0) {
    chosen.push_back(keys.record_number(1));
  }
  // A million keys take a good part of a step's time on one thread; the
  // slices' choices are joined in slice order, so the result is the same.
  const int threads = PassThreads(n);
  if (threads <= 1) {
    ends(1, static_cast<size_t>(n), &chosen);
  } else {
    std::vector<std::vector<int32_t>> parts(static_cast<size_t>(threads));
    RunSlices(1, static_cast<size_t>(n), threads,
              [&](int t, size_t lo, size_t hi) { ends(lo, hi, &parts[static_cast<size_t>(t)]); });
    size_t total = chosen.size();
    for (const auto& part : parts) total += part.size();
    chosen.reserve(total + 1);
    for (const auto& part : parts) chosen.insert(chosen.end(), part.begin(), part.end());
  }
  if (variant == KeepVariant::kLastRecord) chosen.push_back(keys.record_number(n));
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
