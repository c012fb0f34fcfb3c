/*
 * Turns one run of a horse into short digit strings, the codes of single factors, by slicing
 * fixed-width fields out of the stored record and, for some factors, looking up a statistics
 * master, a jockey's ride file or a trainer table. Each calculator takes a CalcContext and returns
 * either a code or nullopt, where nullopt means an input could not be read or does not fit the
 * arithmetic. A value that is merely absent gets a code of its own instead, so the two outcomes
 * must stay apart. The helpers in the unnamed namespace build partial codes that the calculators
 * join, and the table at the end pairs each calculator with its slot and name.
 */
#include "category/alt_slots_18_22.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "category/calc_support.h"
#include "category/jockey_history.h"
#include "category/run_history_calculators.h"
#include "common/cp932.h"
#include "history/expanded_run_record.h"
#include "records/offsets.h"
#include "records/record_header.h"

namespace orvan {
namespace {

// Ten zeros stand for an ancestor without a number. Callers test for this before they put "11" in
// front, since the prefixed text would no longer equal it.
constexpr std::string_view kNoNumber = "0000000000";

constexpr CodeReplacement kThirdDamReplacements[] = {
    {"1111201333", "1111401909"},
    {"1111201588", "1111402531"},
    {"2111201333", "2111401909"},
    {"2111201588", "2111402531"},
};
constexpr CodeReplacement kSireSireReplacements[] = {
    {"1111201333", "1111401909"},
    {"1111201588", "1111402531"},
};

// Compares the whole code and returns at the first match, so a replacement is not itself replaced
// by a later pair.
std::string Replaced(std::string code, std::span<const CodeReplacement> pairs) {
  for (const CodeReplacement& p : pairs) {
    if (code == p.from) return std::string(p.to);
  }
  return code;
}

// The result is a view into the run's bytes and must not outlive them.
std::string_view SlotNumber(std::string_view run, int slot) {
  return FieldBytes(run, ex::AncestorSlot(slot).Inner(ex::kSlotBreedingNumber));
}

// A digit of a breeder's or owner's top-three rate: the rate in whole
// percent, 8 for anything above 8 (or below 0); 0 when not found.
std::optional<int32_t> RateDigit(const CalcContext& ctx, MasterFile file, std::string_view key) {
  // Two outcomes need separate handling: no value means the lookup failed and fails the code,
  // while an empty record means the key was not found and counts as rate 0.
  std::optional<std::string_view> r = MasterRecord(ctx, file, key);
  if (!r) return std::nullopt;
  if (r->empty()) return 0;
  // Parts of a percent are dropped: the stored "005500" is 5.5 % and gives 5, and "020000" is 20 %
  // and ends as 8. The result is therefore one digit, which the caller relies on when it joins two
  // of them.
  std::optional<int32_t> pct = RatePct(FieldBytes(*r, StoredField{6, 6}));
  if (!pct) return std::nullopt;
  return (*pct > 8 || *pct < 0) ? 8 : *pct;
}

// ---- The jockey's own rides.

bool TopTwoRide(std::string_view ride) {
  // The order is compared as text, so a blank or odd arrival is simply not a top-two place and
  // does not fail the code.
  std::string_view a = FieldBytes(ride, se::kArrivalOrder);
  return a == "01" || a == "02";
}

// The rides of the current run's jockey; nothing when his file cannot be
// read or holds more rides than the 16-bit record count can.
std::optional<int64_t> LoadRides(const CalcContext& ctx, JockeyHistory* rides) {
  if (ctx.dir == nullptr) return std::nullopt;
  // A jockey without a file loads as having no rides, which the callers code as "00"; only a
  // failed load gives nothing.
  if (!rides->Load(*ctx.dir, FieldBytes(ctx.current(), ex::kJockeyCode)).ok()) return std::nullopt;
  if (rides->count() > 32767) return std::nullopt;
  return rides->count();
}

// ---- Sale, country and birth month.

// The birth part: a month of February to June and the sex (colts and
// geldings 1, fillies 2); any other month "010".
std::string BirthPart(std::string_view run) {
  std::string_view month = FieldBytes(run, ex::kBirthMonth);
  if (!InTextRange(month, "02", "06")) return "010";
  std::string_view sex = FieldBytes(run, ex::kSexCode);
  // April and a colt give "041". Both returns are three characters long, and "010" cannot be
  // mistaken for a month code because those start at "02".
  return std::string(month) + (sex == "1" || sex == "3" ? "1" : "2");
}

// The country head of a horse born abroad, by the first two characters of
// its birthplace.
std::string CountryHead(std::string_view run) {
  struct Country {
    std::string_view place;  // two full-width characters, CP932
    std::string_view head;
  };
  // Built once, on first use, because the birthplace is stored in CP932 and the literals must be
  // converted before their bytes can be compared.
  static const std::vector<std::pair<std::string, std::string_view>> kCountries = [] {
    const Country kUtf8[] = {{"愛　", "51"}, {"仏　", "52"}, {"加　", "53"}, {"新　", "54"},
                             {"英　", "55"}, {"米　", "56"}, {"豪　", "57"}, {"独　", "58"}};
    std::vector<std::pair<std::string, std::string_view>> v;
    for (const Country& c : kUtf8) v.emplace_back(Utf8ToCp932(c.place), c.head);
    return v;
  }();
  std::string_view place = FieldBytes(run, ex::kBirthplace);
  for (const auto& [bytes, head] : kCountries) {
    // The second character of each key is a full-width space, so a longer place name that merely
    // begins with the same character does not match.
    if (place.substr(0, bytes.size()) == bytes) return std::string(head);
  }
  return "00";
}

// The head of the sale code: the country for a horse never sold, else the
// age at sale and the digits of the price less one.
CalcResult SaleHead(std::string_view run) {
  // A blank price reads as 0 and so counts as never sold, like a price of all zeros.
  double price = ValueOf(FieldBytes(run, ex::kPrice));
  if (price == 0) return CountryHead(run);
  // A price below 0 has no logarithm: no sale code for it.
  if (!(price > 0)) return std::nullopt;
  // The quotient of natural logarithms is part of the coding: for 1,000,000 it falls just below 6,
  // so the whole part is 5. A direct base-ten logarithm could give 6 and change the code.
  double digits = Int(std::log(price) / std::log(10.0));
  std::string head =
      std::string(FieldBytes(run, ex::kAgeAtSale)) + NumberText(static_cast<int64_t>(digits));
  // Two heads are merged into a neighbour: nine digits at age 1 join eight digits, and six digits
  // at age 2 join seven. The test is on the joined text, so other ages keep their heads.
  if (head == "18") return "17";
  if (head == "25") return "26";
  return head;
}

}  // namespace

std::span<const CodeReplacement> ThirdDamReplacements() { return kThirdDamReplacements; }
std::span<const CodeReplacement> SireSireReplacements() { return kSireSireReplacements; }

CalcResult Factor18BreederCode(const CalcContext& ctx) {
  std::string_view breeder = FieldBytes(ctx.current(), ex::kBreederCode);
  // Only blanks count as missing; a breeder code of zeros is returned as it stands.
  if (AllOf(breeder, ' ')) return "393126";
  return std::string(breeder);
}

CalcResult Factor18BreederOwnerRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view owner = FieldBytes(run, ex::kOwnerCode);
  std::string_view breeder = FieldBytes(run, ex::kBreederCode);
  // A blank key gives 0 without a lookup, because the master may hold a record whose key is blank.
  std::optional<int32_t> owner_digit =
      AllOf(owner, ' ') ? 0 : RateDigit(ctx, MasterFile::kOwnerStats, owner);
  if (!owner_digit) return std::nullopt;
  // The breeder master is keyed by the first six characters of the code. Although the owner is
  // read first, the breeder's digit leads the result: breeder 20 % and owner 5.5 % give "85".
  std::optional<int32_t> breeder_digit =
      AllOf(breeder, ' ') ? 0 : RateDigit(ctx, MasterFile::kBreederStats, FirstChars(breeder, 6));
  if (!breeder_digit) return std::nullopt;
  return NumberText(*breeder_digit) + NumberText(*owner_digit);
}

CalcResult Factor19TrainerCode(const CalcContext& ctx) {
  return std::string(FieldBytes(ctx.current(), ex::kTrainerCode));
}

// Finds the trainer's row, adds up the count groups that suit the track, and codes placed runs
// over all runs in 25ths, capped at 20 and followed by "0".
CalcResult TrainerTableRateCode(const TrainerStatsTable& table, std::string_view run) {
  auto cell = [&table](size_t row, int column) -> int64_t {
    // Only the row is checked against the table; the column must lie within 0 to 42.
    return row < table.rows.size() ? table.rows[row][static_cast<size_t>(column)] : 0;
  };
  std::optional<int32_t> trainer = AsInt16(FieldBytes(run, ex::kTrainerCode));
  if (!trainer) return std::nullopt;
  // Row 0 serves a trainer who is not found in rows 1 to 1500. The first match wins.
  size_t row = 0;
  for (size_t i = 1; i <= 1500; ++i) {
    if (cell(i, 0) == *trainer) {
      row = i;
      break;
    }
  }
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  // Placed runs are the first three counts of a group, runs all six: groups
  // 1 and 3 on turf, 2 and 4 on dirt, 7 elsewhere.
  auto group = [&cell, row](int g, int64_t* placed, int64_t* runs) {
    for (int k = 0; k < 6; ++k) {
      int64_t n = cell(row, 6 * g - 5 + k);
      *runs += n;
      if (k < 3) *placed += n;
    }
  };
  int64_t placed = 0, runs = 0;
  if (*track >= 0 && *track <= 22) {
    group(1, &placed, &runs);
    group(3, &placed, &runs);
  } else if (*track >= 23 && *track <= 49) {
    group(2, &placed, &runs);
    group(4, &placed, &runs);
  } else {
    group(7, &placed, &runs);
  }
  // 25 x P is a 16-bit product.
  if (25 * placed > 32767 || 25 * placed < -32768) return std::nullopt;
  // Halves go to the even number: 2 placed in 4 runs is 12.5 and gives 12, hence "120". 3 in 9 is
  // 8.3, padded to "08", hence "080". No runs give 0.
  int32_t c = std::min(ScaledRate(placed, runs, 25), 20);
  return LastDigits(c, 2) + "0";
}

CalcResult Factor19TrainerTableRate(const CalcContext& ctx) {
  // The window's table, which no operation fills.
  static const TrainerStatsTable kWindowTable;
  return TrainerTableRateCode(kWindowTable, ctx.current());
}

CalcResult Factor20ThirdDamCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view dam = SlotNumber(run, ex::kThirdDamSlot);
  // Without a third dam the horse number fills the end, so number "07" gives "1100000007", ten
  // characters instead of twelve.
  std::string code = dam == kNoNumber ? "11000000" + std::string(FieldBytes(run, ex::kHorseNumber))
                                      : "11" + std::string(dam);
  return Replaced(std::move(code), kThirdDamReplacements);
}

CalcResult Factor20SireSireCode(const CalcContext& ctx) {
  std::string_view sire = SlotNumber(ctx.current(), ex::kSiresSireSlot);
  // The fixed code for a missing number is in none of the pairs, so it comes through Replaced
  // unchanged.
  std::string code = sire == kNoNumber ? "1111201232" : "11" + std::string(sire);
  return Replaced(std::move(code), kSireSireReplacements);
}

CalcResult Factor20JockeyTop2Rate(const CalcContext& ctx) {
  JockeyHistory rides;
  std::optional<int64_t> count = LoadRides(ctx, &rides);
  if (!count) return std::nullopt;
  // The jockey's first rides, whatever the date of the race.
  int64_t read = std::min<int64_t>(*count, 501), top_two = 0;
  for (int64_t n = 1; n <= read; ++n) {
    if (TopTwoRide(rides.ride(n))) ++top_two;
  }
  // Tested only after loading and counting, so an unreadable file or too many rides fail the code
  // even for a horse with one run.
  if (ctx.run_count() == 1) return "00";
  // The rate is in tenths without rounding: 22 in 40 is 5.5 and gives "05".
  int64_t c = read == 0 ? 0 : static_cast<int64_t>(Int(10.0 * top_two / read));
  return LastDigits(c, 2);
}

CalcResult Factor20JockeyRecentTop2Rate(const CalcContext& ctx) {
  JockeyHistory rides;
  std::optional<int64_t> count = LoadRides(ctx, &rides);
  if (!count) return std::nullopt;
  // The latest rides with a final result (data category 7), up to 101.
  int64_t counted = 0, top_two = 0;
  for (int64_t n = *count; n >= 1 && counted < 101; --n) {
    std::string_view ride = rides.ride(n);
    // Skipped rides do not use up the 101, so the walk may go back further than 101 records.
    if (FieldBytes(ride, header::kDataCategory) != "7") continue;
    ++counted;
    if (TopTwoRide(ride)) ++top_two;
  }
  if (ctx.run_count() == 1) return "00";
  int64_t c = counted == 0 ? 0 : static_cast<int64_t>(Int(50.0 * top_two / counted));
  // The rate is in fiftieths, so the caps of 15 and 10 stand for 30 % and 20 %. 12 in 30 gives 20
  // and is cut to one of them.
  c = std::min<int64_t>(c, InTextRange(TrackText(ctx.current()), "00", "29") ? 15 : 10);
  return LastDigits(c, 2);
}

CalcResult Factor20SirePrizeLog(const CalcContext& ctx) {
  std::string_view sire = SlotNumber(ctx.current(), ex::kSireSlot);
  if (sire == kNoNumber) return "0";
  std::optional<std::string_view> r = MasterRecord(ctx, MasterFile::kStallions, sire);
  if (!r) return std::nullopt;
  if (r->empty()) return "0";
  // The progeny's flat main prize.
  double prize = ValueOf(FieldBytes(*r, StoredField{46, 9}));
  // Zero is handled before the logarithm, which has no value for it.
  if (prize == 0) return "0";
  std::optional<int32_t> log = LogCode(prize);
  if (!log) return std::nullopt;
  return NumberText(*log);
}

CalcResult Factor22SaleCountryCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  // The head comes first, so a price below 0 fails the code on every track. On the flat the result
  // has five characters, such as "51041", elsewhere four, such as "1700".
  CalcResult head = SaleHead(run);
  if (!head) return std::nullopt;
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  if (*track >= 0 && *track <= 49) return *head + BirthPart(run);
  return *head + "00";
}

CalcResult Factor22ori2(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  // The birth part has three characters and the country two, so the length tells the two kinds of
  // code apart.
  if (*track >= 0 && *track <= 49) return BirthPart(run);
  return CountryHead(run);
}

CalcResult Factor22TimeGapTwoBack(const CalcContext& ctx) {
  // Positions count from 1, so position 3 is the first with a run two before it.
  if (ctx.pos <= 2) return "0099";
  return TimeGapCodeOfRun(ctx.run(ctx.pos - 2));
}

std::span<const CalculatorInfo> AltSlots18To22Calculators() {
  // Static storage keeps the returned span valid after the call.
  static constexpr CalculatorInfo kTable[] = {
      {18, "Factor18BreederCode", false, Factor18BreederCode},
      {18, "Factor18BreederOwnerRate", false, Factor18BreederOwnerRate},
      {19, "Factor19TrainerCode", false, Factor19TrainerCode},
      {19, "Factor19TrainerTableRate", false, Factor19TrainerTableRate},
      {20, "Factor20ThirdDamCode", false, Factor20ThirdDamCode},
      {20, "Factor20SireSireCode", false, Factor20SireSireCode},
      {20, "Factor20JockeyTop2Rate", false, Factor20JockeyTop2Rate},
      {20, "Factor20JockeyRecentTop2Rate", false, Factor20JockeyRecentTop2Rate},
      {20, "Factor20SirePrizeLog", false, Factor20SirePrizeLog},
      {22, "Factor22SaleCountryCode", false, Factor22SaleCountryCode},
      {22, "Factor22ori2", false, Factor22ori2},
      {22, "Factor22TimeGapTwoBack", false, Factor22TimeGapTwoBack},
  };
  return kTable;
}

}  // namespace orvan
