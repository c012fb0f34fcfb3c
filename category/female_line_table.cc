#include "category/female_line_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>

#include "common/cpus.h"
#include "common/step_threads.h"

namespace orvan {
namespace {

// Items are read as the comma-separated text reader reads them
// (common/text_file.h): blanks before an item are skipped; a quoted item is
// the bytes between its quotes and whatever follows the closing quote up to
// the delimiter is dropped; an unquoted item loses its trailing blanks; a
// comma, CR LF, or a lone CR or LF ends an item. A line end always ends an
// item, so the items of a line never depend on the lines before it: the
// file is cut after line feeds and its pieces are read on several threads,
// each once, listing its lines and how many items each holds; where each
// mare begins follows from those counts.

// Bytes that end the text of a quoted / an unquoted item.
constexpr std::array<bool, 256> Stops(std::string_view bytes) {
  std::array<bool, 256> t{};
  for (char c : bytes) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> kQuotedStop = Stops("\"\r\n");
constexpr std::array<bool, 256> kBareStop = Stops(",\r\n");

inline bool Is(const std::array<bool, 256>& t, char c) { return t[static_cast<unsigned char>(c)]; }

// Reads the item at *p (< end, not a blank) and moves *p past its
// delimiter; returns its bytes.
std::string_view NextItem(const char* data, size_t end, size_t* p) {
  const size_t at = *p;
  std::string_view item;
  size_t stop;
  if (data[at] == '"') {
    size_t q = at + 1;
    while (q < end && !Is(kQuotedStop, data[q])) ++q;
    item = std::string_view(data + at + 1, q - at - 1);
    stop = q < end && data[q] == '"' ? q + 1 : q;
    while (stop < end && !Is(kBareStop, data[stop])) ++stop;
  } else {
    stop = at;
    while (stop < end && !Is(kBareStop, data[stop])) ++stop;
    size_t e = stop;
    while (e > at && data[e - 1] == ' ') --e;
    item = std::string_view(data + at, e - at);
  }
  if (stop < end) {
    stop += (data[stop] == '\r' && stop + 1 < end && data[stop + 1] == '\n') ? 2 : 1;
  }
  *p = stop;
  return item;
}

// The lines of a piece: where each begins (relative to the piece) and how
// many items it holds. A line ends at a line end that ends an item, so a
// reader stands at a line's first byte before its first item.
struct Line {
  uint32_t at;
  uint32_t items;
};

// The quotes, commas and line ends of data[at, at + 64) as bits (bit i for
// byte at + i; only bytes before end count). Only these bytes change what
// the reader does, blanks aside, so the scan below goes from one to the
// next: sixteen bytes at a time where SSE2 is at hand.
uint64_t SpecialBits(const char* data, size_t at, size_t end) {
  uint64_t bits = 0;
#if defined(__SSE2__)
  if (at + 64 <= end) {
    const __m128i quote = _mm_set1_epi8('"'), comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'),
                  lf = _mm_set1_epi8('\n');
    for (int i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16 * i));
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, comma)),
                       _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
      bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * i);
    }
    return bits;
  }
#endif
  for (size_t i = 0; i < 64 && at + i < end; ++i) {
    const char c = data[at + i];
    if (c == '"' || c == ',' || c == '\r' || c == '\n') bits |= uint64_t{1} << i;
  }
  return bits;
}

bool AllBlanks(const char* data, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (data[i] != ' ') return false;
  }
  return true;
}

// Reads the items of data[begin, end) and lists its lines. True when the
// piece ends in blanks that begin no item (a read there finds the end of
// the file).
//
// The reader's states between special bytes: before an item (blanks
// skipped; a quote opens a quoted item, any other byte a bare one), in a
// bare item (ended by a comma or line end), in a quoted item (a quote
// closes it, a line end ends it), after the closing quote (bytes dropped up
// to the comma or line end).
bool ScanLines(const char* data, size_t begin, size_t end, std::vector<Line>* lines) {
  enum { kBefore, kBare, kQuoted, kAfter } state = kBefore;
  size_t line_at = begin;
  size_t item_at = begin;  // where the reader stands before the item (kBefore)
  size_t skip_to = begin;  // the LF of a CR LF is part of its delimiter
  uint32_t items = 0;
  for (size_t block = begin; block < end; block += 64) {
    for (uint64_t bits = SpecialBits(data, block, end); bits != 0; bits &= bits - 1) {
      const size_t q = block + static_cast<size_t>(__builtin_ctzll(bits));
      if (q < skip_to) continue;
      const char c = data[q];
      if (state == kBefore && !AllBlanks(data, item_at, q)) state = kBare;
      bool ends_item = false;
      switch (state) {
        case kBefore:
          if (c == '"') {
            state = kQuoted;
          } else {
            ends_item = true;
          }
          break;
        case kBare:
        case kAfter:
          ends_item = c != '"';
          break;
        case kQuoted:
          if (c == '"') {
            state = kAfter;
          } else {
            ends_item = c != ',';
          }
          break;
      }
      if (!ends_item) continue;
      ++items;
      state = kBefore;
      size_t next = q + 1;
      if (c == '\r' || c == '\n') {
        if (c == '\r' && next < end && data[next] == '\n') ++next;
        lines->push_back({static_cast<uint32_t>(line_at - begin), items});
        line_at = next;
        items = 0;
      }
      item_at = skip_to = next;
    }
  }
  bool blank_end = false;
  if (state == kBefore && item_at < end) {
    if (AllBlanks(data, item_at, end)) {
      blank_end = true;
    } else {
      state = kBare;
    }
  }
  if (state != kBefore) ++items;  // an item ended by the end of the data
  if (items > 0) lines->push_back({static_cast<uint32_t>(line_at - begin), items});
  return blank_end;
}

// Where a reader stands before item k of the line at p.
size_t ItemStart(const char* data, size_t size, size_t p, uint32_t k) {
  for (uint32_t i = 0; i < k; ++i) {
    while (p < size && data[p] == ' ') ++p;
    NextItem(data, size, &p);
  }
  return p;
}

}  // namespace

Status FemaleLineTable::Load(FileSystem* fs, const std::string& path) {
  mare_start_.clear();
  Status s = fs->ReadFileInto(path, &file_);
  if (!s.ok()) {
    file_.Clear();
    return s;
  }
  return Index(path, kPieceBytes);
}

Status FemaleLineTable::Parse(std::string_view contents, const std::string& name,
                              size_t piece_bytes) {
  mare_start_.clear();
  if (!file_.Reset(contents.size())) return Status::IOError(name, ENOMEM);
  if (!contents.empty()) std::memcpy(file_.data(), contents.data(), contents.size());
  return Index(name, piece_bytes);
}

Status FemaleLineTable::Index(const std::string& name, size_t piece_bytes) {
  const char* data = file_.data();
  const size_t size = file_.size();
  if (size == 0) return Status::OK();
  // Pieces end after a line feed (the last at the end of the data).
  std::vector<size_t> cuts{0};
  while (cuts.back() < size) {
    const size_t at = cuts.back() + std::max<size_t>(piece_bytes, 1);
    const void* lf = at >= size ? nullptr : std::memchr(data + at, '\n', size - at);
    cuts.push_back(lf == nullptr ? size
                                 : static_cast<size_t>(static_cast<const char*>(lf) - data) + 1);
  }
  const size_t pieces = cuts.size() - 1;
  for (size_t k = 0; k < pieces; ++k) {
    if (cuts[k + 1] - cuts[k] > std::numeric_limits<uint32_t>::max()) {
      mare_start_.clear();
      return Status::Corruption(name, "a line of more than 4 GiB");
    }
  }
  // A thread per MiB at most: starting threads costs more than a small file.
  const int workers = StepWorkerCount(
      static_cast<int>(
          std::min<size_t>({static_cast<size_t>(UsableCpus()), 8, 1 + size / (size_t{1} << 20)})),
      pieces);
  const StepContext no_yield;

  // The lines of every piece, then the place of each mare: a mare mostly
  // begins a line; otherwise its line is read again up to its first item.
  std::vector<std::vector<Line>> lines(pieces);
  std::vector<char> blank_tail(pieces, 0);
  RunStepWorkers(no_yield, pieces, workers, [&](int, size_t k) {
    lines[k].reserve((cuts[k + 1] - cuts[k]) / 64);
    blank_tail[k] = ScanLines(data, cuts[k], cuts[k + 1], &lines[k]);
  });
  uint64_t total = 0;
  for (const auto& piece : lines) {
    for (const Line& l : piece) total += l.items;
  }
  // A read past the last item fails: a file whose items do not fill their
  // last mare, or that ends in blanks after a whole mare, ends inside a mare.
  const bool short_file = total % kFemaleLineItemsPerMare != 0 || blank_tail.back() != 0;
  const uint64_t mares = total / kFemaleLineItemsPerMare;
  mare_start_.resize(mares);
  uint64_t seen = 0;  // items before the line
  uint64_t next = 0;  // the next mare's first item
  for (size_t k = 0; k < pieces && next < mares * kFemaleLineItemsPerMare; ++k) {
    for (const Line& l : lines[k]) {
      while (next < seen + l.items && next < mares * kFemaleLineItemsPerMare) {
        const size_t at = cuts[k] + l.at;
        mare_start_[next / kFemaleLineItemsPerMare] =
            next == seen ? at : ItemStart(data, size, at, static_cast<uint32_t>(next - seen));
        next += kFemaleLineItemsPerMare;
      }
      seen += l.items;
    }
    std::vector<Line>().swap(lines[k]);
  }

  if (short_file) {
    return Status::Corruption(name, "ends inside mare " + std::to_string(mares + 1) + " (" +
                                        std::to_string(total - mares * kFemaleLineItemsPerMare) +
                                        " of its " + std::to_string(kFemaleLineItemsPerMare) +
                                        " items)");
  }
  return Status::OK();
}

std::string_view FemaleLineTable::Item(int32_t m, int g, FemaleLineItem i) const {
  if (m < 1 || m > mare_count() || g < 0 || g >= kFemaleLineGenerations) return {};
  const int want = g * kFemaleLineItems + static_cast<int>(i);
  const char* data = file_.data();
  const size_t size = file_.size();
  size_t p = mare_start_[static_cast<size_t>(m - 1)];
  for (int k = 0;; ++k) {
    while (p < size && data[p] == ' ') ++p;
    if (p >= size) return {};
    const std::string_view item = NextItem(data, size, &p);
    if (k == want) return item;
  }
}

}  // namespace orvan
