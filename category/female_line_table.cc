#include "category/female_line_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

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
// once to count their items and once to mark where each mare begins.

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

// Calls each(position) for the items of data[begin, end), position being
// where a reader stands before the item (blanks before it included). True
// when the piece ends in blanks that begin no item (a read there finds the
// end of the file).
template <typename Each>
bool ForEachItem(const char* data, size_t begin, size_t end, Each each) {
  size_t p = begin;
  while (p < end) {
    const size_t before = p;
    while (p < end && data[p] == ' ') ++p;
    if (p >= end) return true;
    each(before);
    NextItem(data, end, &p);
  }
  return false;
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
  // A thread per MiB at most: starting threads costs more than a small file.
  const int workers = StepWorkerCount(
      static_cast<int>(
          std::min<size_t>({static_cast<size_t>(UsableCpus()), 8, 1 + size / (size_t{1} << 20)})),
      pieces);
  const StepContext no_yield;

  // Items per piece.
  std::vector<uint64_t> items(pieces + 1, 0);
  std::vector<char> blank_tail(pieces, 0);
  RunStepWorkers(no_yield, pieces, workers, [&](int, size_t k) {
    uint64_t n = 0;
    blank_tail[k] = ForEachItem(data, cuts[k], cuts[k + 1], [&](size_t) { ++n; });
    items[k + 1] = n;
  });
  for (size_t k = 0; k < pieces; ++k) items[k + 1] += items[k];  // first item of each piece
  const uint64_t total = items[pieces];
  // A read past the last item fails: a file whose items do not fill their
  // last mare, or that ends in blanks after a whole mare, ends inside a mare.
  const bool short_file = total % kFemaleLineItemsPerMare != 0 || blank_tail.back() != 0;
  const uint64_t mares = total / kFemaleLineItemsPerMare;

  // Where each whole mare begins.
  mare_start_.assign(mares, 0);
  RunStepWorkers(no_yield, pieces, workers, [&](int, size_t k) {
    uint64_t i = items[k];
    ForEachItem(data, cuts[k], cuts[k + 1], [&](size_t at) {
      if (i % kFemaleLineItemsPerMare == 0 && i / kFemaleLineItemsPerMare < mares) {
        mare_start_[i / kFemaleLineItemsPerMare] = at;
      }
      ++i;
    });
  });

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
    const std::string_view item = NextItem(data, size, &p);
    if (k == want) return item;
  }
}

}  // namespace orvan
