#include "setup/horse_stats.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/vb_convert.h"

namespace orvan {
namespace {

// Where each block item comes from in the horse master record.
struct ItemSource {
  enum Kind : uint8_t { kField, kZero, kEarnerFlag };
  Kind kind;
  int16_t offset;  // kField: the field; kEarnerFlag: the earned total tested
  int8_t width;
};

// Lines of six 3-byte placing counts: first line, last line, offset of the
// first line's row, bytes per row.
struct PlacingRows {
  int first_line, last_line, offset, stride;
};
constexpr PlacingRows kPlacingRows[] = {
    {1, 7, 1142, 18},    // by track
    {8, 19, 1268, 18},   // by surface and going
    {20, 25, 1484, 18},  // by surface and distance
    {27, 27, 1106, 18},  // all races
    {28, 28, 1124, 18},  // JRA races
};

// Line 26: the four running-style counts and the two main prize totals.
constexpr ItemSource kLine26[kStatItemsPerLine] = {
    {ItemSource::kField, 1592, 3}, {ItemSource::kField, 1595, 3}, {ItemSource::kField, 1598, 3},
    {ItemSource::kField, 1601, 3}, {ItemSource::kField, 1052, 9}, {ItemSource::kField, 1061, 9},
};
// Line 29: two constants, the two earner flags, the two earned totals.
constexpr ItemSource kLine29[kStatItemsPerLine] = {
    {ItemSource::kZero, 0, 0},          {ItemSource::kZero, 0, 0},
    {ItemSource::kEarnerFlag, 1088, 9}, {ItemSource::kEarnerFlag, 1097, 9},
    {ItemSource::kField, 1088, 9},      {ItemSource::kField, 1097, 9},
};

constexpr std::array<ItemSource, kStatItemCount> MakeBlockLayout() {
  std::array<ItemSource, kStatItemCount> layout{};
  for (const PlacingRows& rows : kPlacingRows) {
    for (int line = rows.first_line; line <= rows.last_line; ++line) {
      for (int c = 0; c < kStatItemsPerLine; ++c) {
        int offset = rows.offset + rows.stride * (line - rows.first_line) + 3 * c;
        layout[(line - 1) * kStatItemsPerLine + c] = {ItemSource::kField,
                                                      static_cast<int16_t>(offset), 3};
      }
    }
  }
  for (int c = 0; c < kStatItemsPerLine; ++c) {
    layout[25 * kStatItemsPerLine + c] = kLine26[c];
    layout[28 * kStatItemsPerLine + c] = kLine29[c];
  }
  return layout;
}
constexpr std::array<ItemSource, kStatItemCount> kBlockLayout = MakeBlockLayout();

constexpr std::string_view kFlagNo = "000";
constexpr std::string_view kFlagYes = "001";

constexpr int kPedigreeOffset = 11, kPedigreeWidth = 10;
constexpr int kDeregistrationOffset = 21;
constexpr int kRaceCountOffset = 1604, kRaceCountWidth = 3;

std::string_view Field(std::string_view record, int offset, int width) {
  return record.substr(static_cast<size_t>(offset), static_cast<size_t>(width));
}

// The record itself, or a blank-padded copy in *padded when it is short.
std::string_view FullRecord(std::string_view horse, std::string* padded) {
  if (horse.size() >= kStatHorseMasterLength) return horse;
  padded->assign(horse);
  padded->resize(kStatHorseMasterLength, ' ');
  return *padded;
}

// Last `width` characters of the decimal text of v, zeros in front when the
// text is shorter.
std::string LastDigits(int64_t v, size_t width) {
  std::string s = std::to_string(v);
  if (s.size() >= width) return s.substr(s.size() - width);
  return std::string(width - s.size(), '0') + s;
}

// tk for k = 1..174.
int64_t T(const StatItems& t, int k) { return t[static_cast<size_t>(k - 1)]; }
int64_t SumItems(const StatItems& t, int first, int count) {
  int64_t sum = 0;
  for (int k = first; k < first + count; ++k) sum += T(t, k);
  return sum;
}
// Top-3 rate of the six placing items starting at item `first`.
std::string Top3Rate(const StatItems& t, int first) {
  return SixDigitRate(SumItems(t, first, 3), SumItems(t, first, 6));
}

// The head fields of HorseRateRecord after the pedigree number.
struct RateField {
  enum Kind { kTop3Rate, kRunCount, kAmount } kind;
  int first_item;
};
constexpr RateField kRateHead[] = {
    {RateField::kTop3Rate, 157},  // 10: overall top-3 rate
    {RateField::kTop3Rate, 163},  // 16: JRA top-3 rate
    {RateField::kRunCount, 163},  // 22: JRA runs
    {RateField::kRunCount, 37},   // 28: steeplechase runs
    {RateField::kAmount, 155},    // 34: main prize, flat
    {RateField::kAmount, 156},    // 43: main prize, steeplechase
    {RateField::kAmount, 173},    // 52: earned prize, flat
    {RateField::kAmount, 174},    // 61: earned prize, steeplechase
};
constexpr int kRateGroups = 25;

}  // namespace

// ---- HorseStatusEntry

std::string HorseStatus(std::string_view horse) {
  std::string padded;
  std::string_view r = FullRecord(horse, &padded);
  std::string status(Field(r, kDeregistrationOffset, 1));
  status.append(Field(r, kRaceCountOffset, kRaceCountWidth));
  return status;
}

void WriteHorseStatusEntry(TextFileWriter* file, std::string_view horse) {
  std::string padded;
  std::string_view r = FullRecord(horse, &padded);
  file->WriteLine({Field(r, kPedigreeOffset, kPedigreeWidth), HorseStatus(r)});
}

// ---- HorseStatBlock

HorseStatBlock FormHorseStatBlock(std::string_view horse, std::string* padded) {
  std::string_view r = FullRecord(horse, padded);
  HorseStatBlock block;
  for (int k = 0; k < kStatItemCount; ++k) {
    const ItemSource& src = kBlockLayout[static_cast<size_t>(k)];
    switch (src.kind) {
      case ItemSource::kField:
        block.items[static_cast<size_t>(k)] = Field(r, src.offset, src.width);
        break;
      case ItemSource::kZero:
        block.items[static_cast<size_t>(k)] = kFlagNo;
        break;
      case ItemSource::kEarnerFlag:
        // Anything that does not read as above 0 (0, blanks, a negative
        // number) is "no earnings", so line 29 is always written.
        block.items[static_cast<size_t>(k)] =
            vb::Val(Field(r, src.offset, src.width)) > 0 ? kFlagYes : kFlagNo;
        break;
    }
  }
  return block;
}

void WriteHorseStatBlock(TextFileWriter* file, const HorseStatBlock& block) {
  for (int line = 0; line < kStatBlockLines; ++line) {
    const std::string_view* it = &block.items[static_cast<size_t>(line * kStatItemsPerLine)];
    file->WriteLine({it[0], it[1], it[2], it[3], it[4], it[5]});
  }
}

void WriteHorseStatBlock(TextFileWriter* file, std::string_view horse) {
  std::string padded;
  WriteHorseStatBlock(file, FormHorseStatBlock(horse, &padded));
}

StatItems StatItemsOf(const HorseStatBlock& block) {
  StatItems t{};
  for (size_t k = 0; k < t.size(); ++k) {
    int32_t v = 0;
    // Block items are at most nine bytes, so they always fit.
    vb::ValToLong(block.items[k], &v);
    t[k] = v;
  }
  return t;
}

Status ReadStatItems(TextFileReader* file, StatItems* items) {
  items->fill(0);
  for (size_t k = 0; k < items->size(); ++k) {
    Status s = file->ReadNumber(&(*items)[k]);
    if (!s.ok()) {
      (*items)[k] = 0;
      return s;
    }
  }
  return Status::OK();
}

// ---- HorseStatTotals

void WriteHorseStatTotals(TextFileWriter* file, const StatItems& items) {
  for (int32_t v : items) file->WriteLine({v});
}

// ---- Encodings

std::string SixDigitRate(int64_t p, int64_t q) {
  if (q == 0) return "000000";
  // The quotient is rounded to single precision before it is scaled: the
  // readers of these records were fitted to exactly these digits.
  float r = static_cast<float>(static_cast<double>(p) / static_cast<double>(q));
  double k = std::floor(static_cast<double>(r) * 100000.0);
  float v = static_cast<float>(k + 1000000.0);
  return LastDigits(static_cast<int64_t>(v), 6);
}

std::string SixDigitCount(int64_t n) { return LastDigits(n + 1000000, 6); }

std::string NineDigitAmount(int64_t n) {
  if (n >= 0) return LastDigits(n % 1000000000, 9);
  return LastDigits(n + 1000000000, 9);
}

std::string RunningStyleCode(int64_t s1, int64_t s2, int64_t s3, int64_t s4) {
  int64_t front = s1 + s2;
  int64_t back = s3 + s4;
  if (front == 0) return "0000  ";
  double d = std::floor(static_cast<double>(back) / static_cast<double>(front));
  // Counts are never negative; the lower bound only keeps the field's width.
  d = std::clamp(d, 0.0, 4.0);
  std::string code = "1000  ";
  code[1] = static_cast<char>('0' + static_cast<int>(d));
  return code;
}

// ---- HorseRateRecord

std::string BuildHorseRateRecord(std::string_view pedigree_number, const StatItems& t) {
  std::string rec(pedigree_number.substr(0, kPedigreeWidth));
  rec.resize(kPedigreeWidth, ' ');
  for (const RateField& f : kRateHead) {
    switch (f.kind) {
      case RateField::kTop3Rate:
        rec += Top3Rate(t, f.first_item);
        break;
      case RateField::kRunCount:
        rec += SixDigitCount(SumItems(t, f.first_item, 6));
        break;
      case RateField::kAmount:
        rec += NineDigitAmount(T(t, f.first_item));
        break;
    }
  }
  for (int g = 1; g <= kRateGroups; ++g) rec += Top3Rate(t, 6 * g - 5);
  rec += RunningStyleCode(T(t, 151), T(t, 152), T(t, 153), T(t, 154));
  rec += "\r\n";
  return rec;
}

}  // namespace orvan
