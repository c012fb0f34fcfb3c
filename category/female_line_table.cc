#include "category/female_line_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "common/cpus.h"
#include "common/load_buffer.h"
#include "common/step_threads.h"

namespace orvan {
namespace {

// Items are read as the comma-separated text reader reads them
// (common/text_file.h): blanks before an item are skipped; a quoted item is
// the bytes between its quotes and whatever follows the closing quote up to
// the delimiter is dropped; an unquoted item loses its trailing blanks; a
// comma, CR LF, or a lone CR or LF ends an item. A line end always ends an
// item, so the items of a line never depend on the lines before it: the
// file is cut after line feeds and its pieces are read on several threads.
//
// Each piece is read twice: once for the lengths of its items, then, with
// every item's place in the table known, to copy the texts there.

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Reads the item at *p (< end, not a blank) and moves *p past its
// delimiter; returns its bytes.
std::string_view NextItem(const char* data, size_t end, size_t* p) {
  size_t at = *p;
  std::string_view item;
  size_t stop;
  if (data[at] == '"') {
    size_t q = at + 1;
    while (q < end && data[q] != '"' && !IsLineEnd(data[q])) ++q;
    item = std::string_view(data + at + 1, q - at - 1);
    stop = q < end && data[q] == '"' ? q + 1 : q;
    while (stop < end && data[stop] != ',' && !IsLineEnd(data[stop])) ++stop;
  } else {
    stop = at;
    while (stop < end && data[stop] != ',' && !IsLineEnd(data[stop])) ++stop;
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

// Calls each(item) for the items of data[begin, end); true when the piece
// ends in blanks that begin no item (a read there finds the end of the
// file).
template <typename Each>
bool ForEachItem(const char* data, size_t begin, size_t end, Each each) {
  size_t p = begin;
  while (p < end) {
    while (p < end && data[p] == ' ') ++p;
    if (p >= end) return true;
    each(NextItem(data, end, &p));
  }
  return false;
}

}  // namespace

void FemaleLineTable::Clear() {
  text_.Clear();
  mare_start_.clear();
  item_end_.clear();
}

Status FemaleLineTable::Load(FileSystem* fs, const std::string& path) {
  Clear();
  LoadBuffer contents;
  Status s = fs->ReadFileInto(path, &contents);
  if (!s.ok()) return s;
  return Parse(contents.view(), path);
}

Status FemaleLineTable::Parse(std::string_view contents, const std::string& name,
                              size_t piece_bytes) {
  Clear();
  if (contents.empty()) return Status::OK();
  const char* data = contents.data();
  // Pieces end after a line feed (the last at the end of the data).
  std::vector<size_t> cuts{0};
  while (cuts.back() < contents.size()) {
    size_t at = cuts.back() + std::max<size_t>(piece_bytes, 1);
    if (at >= contents.size()) {
      cuts.push_back(contents.size());
    } else {
      const void* lf = std::memchr(data + at, '\n', contents.size() - at);
      cuts.push_back(lf == nullptr ? contents.size()
                                   : static_cast<size_t>(static_cast<const char*>(lf) - data) + 1);
    }
  }
  const size_t pieces = cuts.size() - 1;
  // A thread per MiB at most: starting threads costs more than a small file.
  const int workers =
      StepWorkerCount(static_cast<int>(std::min<size_t>({static_cast<size_t>(UsableCpus()), 8,
                                                         1 + contents.size() / (size_t{1} << 20)})),
                      pieces);
  const StepContext no_yield;

  // First pass: the length of every item, per piece.
  std::vector<std::vector<uint32_t>> lengths(pieces);
  std::vector<char> blank_tail(pieces, 0);
  bool too_long = false;
  RunStepWorkers(no_yield, pieces, workers, [&](int, size_t k) {
    std::vector<uint32_t>& out = lengths[k];
    blank_tail[k] = ForEachItem(data, cuts[k], cuts[k + 1], [&](std::string_view item) {
      out.push_back(static_cast<uint32_t>(item.size()));
    });
  });
  size_t items = 0;
  for (const auto& l : lengths) items += l.size();
  // A read past the last item fails: a file whose items do not fill their
  // last mare, or that ends in blanks after a whole mare, ends inside a mare.
  const bool short_file = items % kFemaleLineItemsPerMare != 0 || blank_tail.back() != 0;
  const size_t mares = items / kFemaleLineItemsPerMare;
  const size_t kept = mares * kFemaleLineItemsPerMare;

  // The place of every item of the whole mares.
  mare_start_.resize(mares);
  item_end_.resize(kept);
  std::vector<uint64_t> piece_text(pieces + 1, 0);  // text offset of each piece's first item
  {
    uint64_t at = 0;
    uint64_t mare_at = 0;
    size_t i = 0;
    for (size_t k = 0; k < pieces; ++k) {
      piece_text[k] = at;
      for (uint32_t len : lengths[k]) {
        if (i == kept) break;
        if (i % kFemaleLineItemsPerMare == 0) {
          mare_at = at;
          mare_start_[i / kFemaleLineItemsPerMare] = at;
        }
        at += len;
        if (at - mare_at > std::numeric_limits<uint32_t>::max()) too_long = true;
        item_end_[i++] = static_cast<uint32_t>(at - mare_at);
      }
      std::vector<uint32_t>().swap(lengths[k]);
    }
    piece_text[pieces] = at;
    if (too_long || (at > 0 && !text_.Reset(at))) {
      Clear();
      return too_long ? Status::Corruption(name, "a mare's texts exceed 4 GiB")
                      : Status::IOError(name, ENOMEM);
    }
  }

  // Second pass: the texts, each piece into its place.
  char* text = text_.data();
  const uint64_t text_size = text_.size();
  RunStepWorkers(no_yield, pieces, workers, [&](int, size_t k) {
    uint64_t at = piece_text[k];
    ForEachItem(data, cuts[k], cuts[k + 1], [&](std::string_view item) {
      if (item.empty() || at + item.size() > text_size) return;  // beyond the last whole mare
      std::memcpy(text + at, item.data(), item.size());
      at += item.size();
    });
  });

  if (short_file) {
    return Status::Corruption(name, "ends inside mare " + std::to_string(mares + 1) + " (" +
                                        std::to_string(items - kept) + " of its " +
                                        std::to_string(kFemaleLineItemsPerMare) + " items)");
  }
  return Status::OK();
}

std::string_view FemaleLineTable::Item(int32_t m, int g, FemaleLineItem i) const {
  if (m < 1 || m > mare_count() || g < 0 || g >= kFemaleLineGenerations) return {};
  const size_t first = static_cast<size_t>(m - 1) * kFemaleLineItemsPerMare;
  const size_t k = first + static_cast<size_t>(g) * kFemaleLineItems + static_cast<size_t>(i);
  const uint64_t begin = k == first ? 0 : item_end_[k - 1];
  return std::string_view(text_.data() + mare_start_[static_cast<size_t>(m - 1)] + begin,
                          item_end_[k] - begin);
}

}  // namespace orvan
