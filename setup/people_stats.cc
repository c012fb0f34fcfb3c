#include "setup/people_stats.h"

#include <algorithm>
#include <array>
#include <memory>

#include "common/vb_convert.h"
#include "records/offsets.h"
#include "setup/horse_stats.h"

namespace orvan {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr int kPlacings = 6;  // 1st to 5th place, unplaced
constexpr int kCountWidth = jt_block::kPlacingCountWidth;
static_assert(bo_block::kPlacingCountWidth == kCountWidth);

// Six placing counts summed over one or more rows.
struct Placings {
  std::array<int64_t, kPlacings> count{};

  int64_t Top(int places) const {
    int64_t sum = 0;
    for (int c = 0; c < places; ++c) sum += count[static_cast<size_t>(c)];
    return sum;
  }
  int64_t Runs() const { return Top(kPlacings); }
  void AddRow(std::string_view row) {
    for (int c = 0; c < kPlacings; ++c) {
      count[static_cast<size_t>(c)] +=
          PlacingCount(row.substr(static_cast<size_t>(c * kCountWidth), kCountWidth));
    }
  }
};

// The master record itself, or a blank-padded copy when it is too short.
std::string_view Padded(std::string_view master, size_t length, std::string* copy) {
  if (master.size() >= length) return master;
  copy->assign(master);
  copy->resize(length, ' ');
  return *copy;
}

std::string_view Bytes(std::string_view record, StoredField f) {
  return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
}

// ---- JockeyTrainerStatsRecord

enum Surface { kTurf, kDirt, kSteeple };

// Distance bands 0-2 are turf, 3-5 dirt.
constexpr int kBandsPerSurface = 3;

Placings SurfacePlacings(std::string_view block, Surface surface) {
  Placings p;
  if (surface == kSteeple) {
    p.AddRow(Bytes(block, jt_block::kSteepleCounts));
    return p;
  }
  const int first_band = surface == kTurf ? 0 : kBandsPerSurface;
  for (int g = first_band; g < first_band + kBandsPerSurface; ++g) {
    p.AddRow(Bytes(block, jt_block::kDistanceCounts.Inner(StoredField{
                              g * jt_block::kPlacingRowLength, jt_block::kPlacingRowLength})));
  }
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

void AppendJockeyTrainerStatsRecord(std::string_view master, int32_t first_block_offset,
                                    std::string* out) {
  std::string copy;
  const size_t length = std::max(static_cast<size_t>(kJtCode.end()),
                                 static_cast<size_t>(first_block_offset) + kJtMasterLength);
  std::string_view r = Padded(master, length, &copy);

  std::array<std::string_view, kJtBlocks> blocks;
  std::array<std::array<Placings, 3>, kJtBlocks> placings;
  for (int k = 0; k < kJtBlocks; ++k) {
    blocks[k] = r.substr(static_cast<size_t>(first_block_offset + k * kJtResultBlockLength),
                         kJtResultBlockLength);
    for (Surface s : {kTurf, kDirt, kSteeple}) placings[k][s] = SurfacePlacings(blocks[k], s);
  }
  const auto& career = placings[kCareerBlock];

  std::string& rec = *out;
  rec += Bytes(r, kJtCode);
  for (const RateField& f : kRateFields) {
    const Placings& p = placings[f.block][f.surface];
    rec += SixDigitRate(p.Top(f.places), p.Runs());
  }
  rec += Bytes(blocks[kCareerBlock], jt_block::kFlatMainPrize);
  rec += Bytes(blocks[kCareerBlock], jt_block::kSteepleMainPrize);
  rec += SixDigitCount(career[kTurf].Runs() + career[kDirt].Runs());
  rec += SixDigitCount(career[kSteeple].Runs());
  rec += kCrLf;
}

void AppendBreederOwnerStatsRecord(std::string_view master, int32_t career_block_offset,
                                   std::string* out) {
  std::string copy;
  const size_t length = std::max(static_cast<size_t>(kBoCode.end()),
                                 static_cast<size_t>(career_block_offset) + kBoResultBlockLength);
  std::string_view r = Padded(master, length, &copy);
  std::string_view block = r.substr(static_cast<size_t>(career_block_offset), kBoResultBlockLength);
  Placings p;
  p.AddRow(Bytes(block, bo_block::kCounts));

  std::string& rec = *out;
  rec += Bytes(r, kBoCode);
  rec += SixDigitRate(p.Top(3), p.Runs());
  rec += SixDigitRate(p.Top(2), p.Runs());
  rec += Bytes(block, kBoMainPrize);
  rec += SixDigitCount(p.Runs());
  rec += kCrLf;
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

void AppendStatsRecord(const PeopleStatsFile& file, std::string_view master, std::string* out) {
  if (file.kind == PeopleStatsKind::kJockeyTrainer) {
    AppendJockeyTrainerStatsRecord(master, file.block_offset, out);
  } else {
    AppendBreederOwnerStatsRecord(master, file.block_offset, out);
  }
}

Status WriteStatsFileAnew(FileSystem* fs, const std::string& path, std::string_view records,
                          const PeopleStatsFile& file) {
  if (records.empty() && !file.create_when_empty) return RemoveFileIfExists(fs, path);
  std::unique_ptr<File> out;
  Status s = fs->Open(path, OpenMode::kTruncate, &out);
  if (!s.ok()) return s;
  s = out->Append(records);
  Status closed = out->Close();
  return s.ok() ? closed : s;
}

}  // namespace orvan
