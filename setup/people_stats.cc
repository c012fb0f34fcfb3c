#include "setup/people_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/vb_convert.h"
#include "records/offsets.h"
#include "setup/horse_stats.h"

namespace orvan {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr int kCountWidth = jt_block::kPlacingCountWidth;
static_assert(bo_block::kPlacingCountWidth == kCountWidth);
static_assert(kCountWidth == 6);

constexpr int kPlacings = 6;  // 1st to 5th place, unplaced
constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0;
constexpr uint64_t kZeros = 0x303030303030;

// The six bytes of a count at p as one word, the first byte lowest: two
// loads joined in a register (a six-byte copy into a word would be read back
// before its two stores reach it, which stalls).
inline uint64_t CountWord(const char* p) {
  uint32_t head;
  uint16_t tail;
  std::memcpy(&head, p, 4);
  std::memcpy(&tail, p + 4, 2);
  return head | static_cast<uint64_t>(tail) << 32;
}

// Zero when every byte of w is a digit 0x30-0x39: high nibble 3, and adding
// 6 carries out of no low nibble.
inline uint64_t NotPlainDigits(uint64_t w) {
  return ((w & kHighNibbles) ^ kZeros) | (((w + 0x060606060606) & kHighNibbles) ^ kZeros);
}

// The number whose six decimal digits are the bytes of x, the first in the
// lowest byte. A "digit" may be a sum of digits below 100: the number is
// linear in them, so the sum of several counts is the number of their
// digits added place by place.
inline int64_t DigitValue(uint64_t x) {
  const uint64_t pairs = (x & 0x00FF00FF00FF) * 10 + ((x >> 8) & 0x00FF00FF00FF);
  return static_cast<int64_t>((pairs & 0xFFFF) * 10000 + ((pairs >> 16) & 0xFFFF) * 100 +
                              (pairs >> 32));
}

// A placing count from its six bytes at p: six plain digits are read at
// once, anything else goes to PlacingCount.
inline int64_t CountAt(const char* p) {
  const uint64_t w = CountWord(p);
  if (NotPlainDigits(w) != 0) return PlacingCount(std::string_view(p, kCountWidth));
  return DigitValue(w - kZeros);
}

// The digits of up to three rows of six counts added place by place: byte
// i of digits[c] := the sum of digit i of count c over the rows. False when
// a count is not six plain digits (digits are then of no use).
inline bool AddRowDigits(std::initializer_list<const char*> rows, uint64_t (&digits)[kPlacings]) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: a row of 36 bytes is read at 0, 16 and 20.
  constexpr int kRow = kPlacings * kCountWidth;
  static_assert(kRow == 36);
  const __m128i zeros = _mm_set1_epi8('0');
  const __m128i nines = _mm_set1_epi8(9);
  __m128i sum[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  __m128i over = _mm_setzero_si128();  // non-zero where a byte is no digit
  for (const char* row : rows) {
    for (int k = 0; k < 3; ++k) {
      const __m128i d = _mm_sub_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (k == 2 ? kRow - 16 : 16 * k))),
          zeros);
      over = _mm_or_si128(over, _mm_subs_epu8(d, nines));
      sum[k] = _mm_add_epi8(sum[k], d);
    }
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) != 0xFFFF) return false;
  alignas(16) char bytes[kRow + 12];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), sum[0]);
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 16), sum[1]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + kRow - 16), sum[2]);
  for (int c = 0; c < kPlacings; ++c) digits[c] = CountWord(bytes + c * kCountWidth);
  return true;
#else
  uint64_t not_plain = 0;
  for (int c = 0; c < kPlacings; ++c) digits[c] = 0;
  for (const char* row : rows) {
    for (int c = 0; c < kPlacings; ++c) {
      const uint64_t w = CountWord(row + c * kCountWidth);
      not_plain |= NotPlainDigits(w);
      digits[c] += w - kZeros;
    }
  }
  return not_plain == 0;
#endif
}

// Six placing counts (1st to 5th place, unplaced) summed over one or more
// rows, as the rates take them.
struct Placings {
  int64_t top2 = 0;  // 1st and 2nd
  int64_t top3 = 0;  // 1st to 3rd
  int64_t runs = 0;  // all six

  int64_t Top(int places) const { return places == 2 ? top2 : top3; }

  void AddCounts(const int64_t (&c)[kPlacings]) {
    const int64_t two = c[0] + c[1];
    const int64_t three = two + c[2];
    top2 += two;
    top3 += three;
    runs += three + c[3] + c[4] + c[5];
  }

  // Adds up to three rows of six counts. When every count is plain digits
  // (nearly always), the rows' digits are added place by place and made
  // numbers once; otherwise each count is read on its own.
  void AddRows(std::initializer_list<const char*> rows) {
    uint64_t digits[kPlacings];
    if (!AddRowDigits(rows, digits)) {
      for (const char* row : rows) {
        int64_t c[kPlacings];
        for (int i = 0; i < kPlacings; ++i) c[i] = CountAt(row + i * kCountWidth);
        AddCounts(c);
      }
      return;
    }
    // At most three rows: a place holds at most 3 * 9 per count, 81 for
    // the three counts added for the runs.
    const int64_t two = DigitValue(digits[0] + digits[1]);
    const int64_t three = two + DigitValue(digits[2]);
    top2 += two;
    top3 += three;
    runs += three + DigitValue(digits[3] + digits[4] + digits[5]);
  }
};

// "00" to "99".
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The last six digits of v >= 0, zeros in front: what the last six
// characters of its decimal text are, zero-padded.
inline void PutLastSixDigits(int64_t v, char* out) {
  const uint32_t u = static_cast<uint32_t>(static_cast<uint64_t>(v) % 1000000);
  std::memcpy(out, &kDigitPairs[2 * (u / 10000)], 2);
  std::memcpy(out + 2, &kDigitPairs[2 * (u / 100 % 100)], 2);
  std::memcpy(out + 4, &kDigitPairs[2 * (u % 100)], 2);
}

// SixDigitRate(p, q), written at out without a string: the same arithmetic,
// and a negative value (its text has a sign) through SixDigitRate itself.
inline void PutSixDigitRate(int64_t p, int64_t q, char* out) {
  if (q == 0) {
    std::memcpy(out, "000000", 6);
    return;
  }
  const float r = static_cast<float>(static_cast<double>(p) / static_cast<double>(q));
  const double k = std::floor(static_cast<double>(r) * 100000.0);
  const float v = static_cast<float>(k + 1000000.0);
  const int64_t digits = static_cast<int64_t>(v);
  if (digits >= 0) return PutLastSixDigits(digits, out);
  std::memcpy(out, SixDigitRate(p, q).data(), 6);
}

// SixDigitCount(n) at out, likewise.
inline void PutSixDigitCount(int64_t n, char* out) {
  if (n + 1000000 >= 0) return PutLastSixDigits(n + 1000000, out);
  std::memcpy(out, SixDigitCount(n).data(), 6);
}

// The master record itself, or a blank-padded copy when it is too short.
std::string_view Padded(std::string_view master, size_t length, std::string* copy) {
  if (master.size() >= length) return master;
  copy->assign(master);
  copy->resize(length, ' ');
  return *copy;
}

// Copies the bytes of field f of record to out; returns the end.
char* PutBytes(std::string_view record, StoredField f, char* out) {
  std::memcpy(out, record.data() + f.offset, static_cast<size_t>(f.width));
  return out + f.width;
}

// ---- JockeyTrainerStatsRecord

enum Surface { kTurf, kDirt, kSteeple };

// Distance bands 0-2 are turf, 3-5 dirt.
constexpr int kBandsPerSurface = 3;

Placings SurfacePlacings(const char* block, Surface surface) {
  Placings p;
  if (surface == kSteeple) {
    p.AddRows({block + jt_block::kSteepleCounts.offset});
    return p;
  }
  const char* band = block + jt_block::kDistanceCounts.offset +
                     (surface == kTurf ? 0 : kBandsPerSurface) * jt_block::kPlacingRowLength;
  static_assert(kBandsPerSurface == 3);
  p.AddRows({band, band + jt_block::kPlacingRowLength, band + 2 * jt_block::kPlacingRowLength});
  return p;
}

// The rate fields from offset 5, six bytes each, in record order.
struct RateField {
  int block;  // 0 this year, 1 last year, 2 career
  Surface surface;
  int places;  // 3: top-3 rate, 2: top-2 rate
};
constexpr RateField kRateFields[] = {
    {0, kTurf, 3}, {0, kDirt, 3},    {1, kTurf, 3}, {1, kDirt, 3},    {2, kTurf, 3},
    {2, kDirt, 3}, {2, kSteeple, 3}, {0, kTurf, 2}, {0, kDirt, 2},    {1, kTurf, 2},
    {1, kDirt, 2}, {2, kTurf, 2},    {2, kDirt, 2}, {2, kSteeple, 2},
};
constexpr int kJtBlocks = 3;
constexpr int kCareerBlock = 2;
constexpr size_t kJtMasterLength = kJtBlocks * kJtResultBlockLength;  // from block 0 on

// The jockey and trainer codes stand in the same place.
constexpr StoredField kJtCode = ks::kJockeyCode;
static_assert(ch::kTrainerCode == kJtCode);

// ---- BreederOwnerStatsRecord

// A breeder is told by the first 6 of its 8 code bytes, an owner by its 6.
constexpr StoredField kBoCode{br::kBreederCode.offset, 6};
static_assert(bn::kOwnerCode == kBoCode);
// The stored prize total has 10 bytes; the stats record keeps the first 9.
constexpr StoredField kBoMainPrize{bo_block::kMainPrize.offset, 9};

}  // namespace

int64_t PlacingCount(std::string_view field) {
  // Nearly every count is six plain digits; read those directly and leave
  // everything else to the full conversion.
  if (field.size() == static_cast<size_t>(kCountWidth)) {
    int64_t digits = 0;
    bool plain = true;
    for (char ch : field) {
      unsigned d = static_cast<unsigned char>(ch) - static_cast<unsigned>('0');
      plain = plain && d <= 9;
      digits = digits * 10 + d;
    }
    if (plain) return digits;
  }
  int32_t value = 0;
  if (vb::CLng(field, &value) != vb::ConvertResult::kOk) return 0;
  return value;
}

void FormatJockeyTrainerStatsRecord(std::string_view master, int32_t first_block_offset,
                                    char* out) {
  std::string copy;
  const size_t length = std::max(static_cast<size_t>(kJtCode.end()),
                                 static_cast<size_t>(first_block_offset) + kJtMasterLength);
  const std::string_view r = Padded(master, length, &copy);

  std::array<std::array<Placings, 3>, kJtBlocks> placings;
  for (int k = 0; k < kJtBlocks; ++k) {
    const char* block = r.data() + first_block_offset + k * kJtResultBlockLength;
    for (Surface s : {kTurf, kDirt, kSteeple}) placings[k][s] = SurfacePlacings(block, s);
  }
  const auto& career = placings[kCareerBlock];
  const std::string_view career_block =
      r.substr(static_cast<size_t>(first_block_offset + kCareerBlock * kJtResultBlockLength),
               kJtResultBlockLength);

  char* at = PutBytes(r, kJtCode, out);
  for (const RateField& f : kRateFields) {
    const Placings& p = placings[f.block][f.surface];
    PutSixDigitRate(p.Top(f.places), p.runs, at);
    at += 6;
  }
  at = PutBytes(career_block, jt_block::kFlatMainPrize, at);
  at = PutBytes(career_block, jt_block::kSteepleMainPrize, at);
  PutSixDigitCount(career[kTurf].runs + career[kDirt].runs, at);
  PutSixDigitCount(career[kSteeple].runs, at + 6);
  std::memcpy(at + 12, kCrLf.data(), kCrLf.size());
}

void FormatBreederOwnerStatsRecord(std::string_view master, int32_t career_block_offset,
                                   char* out) {
  std::string copy;
  const size_t length = std::max(static_cast<size_t>(kBoCode.end()),
                                 static_cast<size_t>(career_block_offset) + kBoResultBlockLength);
  const std::string_view r = Padded(master, length, &copy);
  const std::string_view block =
      r.substr(static_cast<size_t>(career_block_offset), kBoResultBlockLength);
  Placings p;
  p.AddRows({block.data() + bo_block::kCounts.offset});

  char* at = PutBytes(r, kBoCode, out);
  PutSixDigitRate(p.top3, p.runs, at);
  PutSixDigitRate(p.top2, p.runs, at + 6);
  at = PutBytes(block, kBoMainPrize, at + 12);
  PutSixDigitCount(p.runs, at);
  std::memcpy(at + 6, kCrLf.data(), kCrLf.size());
}

void AppendJockeyTrainerStatsRecord(std::string_view master, int32_t first_block_offset,
                                    std::string* out) {
  out->resize(out->size() + kJockeyTrainerStatsRecordLength);
  FormatJockeyTrainerStatsRecord(master, first_block_offset,
                                 out->data() + out->size() - kJockeyTrainerStatsRecordLength);
}

void AppendBreederOwnerStatsRecord(std::string_view master, int32_t career_block_offset,
                                   std::string* out) {
  out->resize(out->size() + kBreederOwnerStatsRecordLength);
  FormatBreederOwnerStatsRecord(master, career_block_offset,
                                out->data() + out->size() - kBreederOwnerStatsRecordLength);
}

std::string BuildJockeyTrainerStatsRecord(std::string_view master, int32_t first_block_offset) {
  std::string rec;
  AppendJockeyTrainerStatsRecord(master, first_block_offset, &rec);
  return rec;
}

std::string BuildBreederOwnerStatsRecord(std::string_view master, int32_t career_block_offset) {
  std::string rec;
  AppendBreederOwnerStatsRecord(master, career_block_offset, &rec);
  return rec;
}

size_t StatsRecordLength(const PeopleStatsFile& file) {
  return file.kind == PeopleStatsKind::kJockeyTrainer ? kJockeyTrainerStatsRecordLength
                                                      : kBreederOwnerStatsRecordLength;
}

void FormatStatsRecord(const PeopleStatsFile& file, std::string_view master, char* out) {
  if (file.kind == PeopleStatsKind::kJockeyTrainer) {
    FormatJockeyTrainerStatsRecord(master, file.block_offset, out);
  } else {
    FormatBreederOwnerStatsRecord(master, file.block_offset, out);
  }
}

Status WriteStatsFileAnew(FileSystem* fs, const std::string& path, std::string_view records,
                          const PeopleStatsFile& file) {
  if (records.empty() && !file.create_when_empty) return RemoveFileIfExists(fs, path);
  // Over the old bytes, then cut: the end is that of emptying the file
  // first, but a rerun keeps the file's pages.
  return RewriteFile(fs, path, records);
}

}  // namespace orvan
