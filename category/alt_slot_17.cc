/*
 * Turns one run of a horse into a short text code, in eleven ways that share one signature. The
 * digit codes tally the finishes of the runs before the current one by class, scale the tallies,
 * and then let a first or single run override them. The rate codes go from a key in the run to a
 * master record, and from there to a prefix and a whole percent. The trainer code clamps a log
 * code of prize per run. An empty optional from a helper is passed on as no result, while a key
 * without a record leaves a default code.
 */
#include "category/alt_slot_17.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "category/calc_support.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

// Keys that stand for no entry; Lookup answers them with an empty record without going to the
// file.
constexpr std::string_view kNoSire = "0000000000";
// Factor17DistanceBandRate also tests the sire number against these ten blanks.
constexpr std::string_view kNoPedigree = "          ";
constexpr std::string_view kNoTrainer = "00000";

// ---- Earlier-run digits.

bool TopTwo(std::string_view run) {
  // The finish is compared as two-character text. Any other text, blanks included, is no hit, yet
  // the run still counts in the tally.
  std::string_view a = FieldBytes(run, ex::kArrivalOrder);
  return a == "01" || a == "02";
}

bool TopThree(std::string_view run) {
  return TopTwo(run) || FieldBytes(run, ex::kArrivalOrder) == "03";
}

// Surfaces by track text: turf "00" to "21", dirt "23" to "49", the rest
// ("22" among them) other.
enum Surface { kTurf, kDirt, kOther };

// The result is also the index into the three-element tallies and digits. Text "22" lands in
// kOther here, while Factor17SurfaceTopThreeScore goes by number and counts 22 as turf.
Surface SurfaceOfText(std::string_view run) {
  std::string_view t = TrackText(run);
  if (InTextRange(t, "00", "21")) return kTurf;
  if (InTextRange(t, "23", "49")) return kDirt;
  return kOther;
}

// Both counts start at 0, so a class without runs reaches ScaledRate as 0 of 0 and is coded 0.
struct Tally {
  int64_t runs = 0;
  int64_t hits = 0;
};

// The tenths of a tally, capped.
int Tenths(const Tally& t, int cap) { return std::min(ScaledRate(t.hits, t.runs, 10), cap); }

// Holds for 0 to 9 only, which the caps of 5 and 9 ensure.
char Digit(int d) { return static_cast<char>('0' + d); }

// The class of a top-two digit: 0 and 1, 2 and 3, 4 and 5.
char DigitClass(int d) { return d <= 1 ? '1' : (d <= 3 ? '2' : '3'); }

// The per-surface digits of the earlier runs, capped at `cap`; a first run
// gives its own surface `cap` for a finish of the kind, and a horse with a
// single run has 0 everywhere.
std::array<int, 3> SurfaceDigits(const CalcContext& ctx, bool (*finish)(std::string_view),
                                 int cap) {
  std::array<Tally, 3> tallies;
  // Runs are numbered from 1 and the current run is left out, so a first run finds every tally
  // empty.
  for (int32_t j = 1; j < ctx.pos; ++j) {
    std::string_view run = ctx.run(j);
    Tally& t = tallies[SurfaceOfText(run)];
    ++t.runs;
    if (finish(run)) ++t.hits;
  }
  std::array<int, 3> digits;
  for (int k = 0; k < 3; ++k) digits[k] = Tenths(tallies[k], cap);
  // The order of the two overrides matters: a horse with a single run is also at position 1, so
  // the zeros must come last. With a cap of 5, a second place on turf gives 5, 0, 0 as the first
  // of three runs and 0, 0, 0 as the only one.
  if (ctx.pos == 1) digits[SurfaceOfText(ctx.current())] = finish(ctx.current()) ? cap : 0;
  if (ctx.run_count() == 1) digits = {0, 0, 0};
  return digits;
}

// ---- Master-file codes.

std::string_view Sire(std::string_view run) {
  return FieldBytes(run, ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber));
}

std::string_view Pedigree(std::string_view run) { return FieldBytes(run, ex::kPedigreeNumber); }

// Rates of the statistics records (SixDigitRate, 6 characters).
constexpr StoredField kOverallTopThree{10, 6};                                 // both
// The rates lie side by side: group 1 starts at 70 and group 7 at 70 + 6 * 6 = 106.
constexpr StoredField HorseGroupRate(int g) { return {70 + 6 * (g - 1), 6}; }  // HorseRateRecord
// Group 1 starts at 82 and group 7 at 118. The distance groups 20 to 25 follow the same formula
// from 196 to 226, so the last one ends just before kSireTopTwo.
constexpr StoredField SireGroupRate(int g) { return {82 + 6 * (g - 1), 6}; }   // StallionRecord
constexpr StoredField kSireTopTwo{232, 6};
constexpr StoredField kSireTopTwoSteeplechase{280, 6};  // top-two rate of group 7

// A prefix digit and the rate in whole percent ("1" and 35 give "135").
CalcResult RateCode(char prefix, std::string_view record, StoredField rate) {
  std::optional<int32_t> pct = RatePct(FieldBytes(record, rate));
  if (!pct) return std::nullopt;
  // The percent is not padded, so the length varies: 7 gives "17" and 16 gives "116". A rate of 0
  // gives "10" with prefix 1, the same text as the default for a missing record.
  return std::string(1, prefix) + NumberText(*pct);
}

// The record of key, "" when the key is listed as missing or not found.
std::optional<std::string_view> Lookup(const CalcContext& ctx, MasterFile file,
                                       std::string_view key, std::string_view missing) {
  // Callers must tell three outcomes apart: no value ends the calculation without a result, an
  // empty view keeps the default code, and anything else is a record to read.
  if (key == missing) return std::string_view();
  return MasterRecord(ctx, file, key);
}

// The horse's statistics group of a track number: 10 turf straight, 11 to
// 16 turf left-handed, 17 to 21 turf right-handed, 23 dirt left-handed, 24
// to 26 dirt right-handed, anything else the steeplechase row.
int TrackGroup(int32_t track) {
  // The result is the group number that HorseGroupRate and SireGroupRate expect; 4 is never
  // returned. Track 22 falls through to 7.
  if (track == 10) return 1;
  if (track >= 11 && track <= 16) return 3;
  if (track >= 17 && track <= 21) return 2;
  if (track == 23) return 6;
  if (track >= 24 && track <= 26) return 5;
  return 7;
}

// The code taken as a number; above `limit` it becomes `over`.
CalcResult CapCode(std::string code, double limit, std::string_view over) {
  std::optional<double> v = AsDouble(code);
  if (!v) return std::nullopt;
  // The limit itself stands: with a limit of 116, "116" is returned as it is and "117" is
  // replaced.
  if (*v > limit) return std::string(over);
  return code;
}

// The last two steps of the top-three rate codes: a race for the youngest
// horses ("701") keeps "10", and codes above 116 end as "116".
CalcResult YoungestAndCap(const CalcContext& ctx, std::string code) {
  // This comes before the cap, and "10" then passes the cap unchanged. The cap sees the prefix as
  // part of the number, so prefix 2 with 10 percent is 210 and ends as "116".
  if (FieldBytes(ctx.current(), ex::kYoungestAgeCondition) == "701") code = "10";
  return CapCode(std::move(code), 116, "116");
}

}  // namespace

CalcResult Factor17SurfaceTopTwoDigits(const CalcContext& ctx) {
  // With a cap of 5, half or more top-two finishes already give the highest digit. The run's own
  // surface keeps its digit, and the opposite one is reduced to a class: turf 1 of 2 and no dirt
  // run give "051".
  std::array<int, 3> d = SurfaceDigits(ctx, TopTwo, 5);
  std::string_view run = ctx.current();
  std::string_view track = TrackText(run);
  if (InTextRange(track, "00", "21"))
    return std::string{'0', Digit(d[kTurf]), DigitClass(d[kDirt])};
  // A run at "22" is coded like a dirt run although SurfaceOfText counts it as other. As a first
  // run its own finish therefore goes to the unused digit, and the code is "001".
  if (InTextRange(track, "22", "49"))
    return std::string{'0', Digit(d[kDirt]), DigitClass(d[kTurf])};
  return std::string(FieldBytes(run, ex::kRaceSymbolCode)) + "0";
}

CalcResult Factor17SurfaceTopThreeDigits(const CalcContext& ctx) {
  std::array<int, 3> d = SurfaceDigits(ctx, TopThree, 9);
  std::string_view track = TrackText(ctx.current());
  // The braces build a string of the listed characters; parentheses around two characters would
  // select the constructor that takes a count and a fill character.
  if (InTextRange(track, "00", "21")) return std::string{Digit(d[kTurf]), Digit(d[kDirt])};
  if (InTextRange(track, "22", "49")) return std::string{Digit(d[kDirt]), Digit(d[kTurf])};
  return std::string{Digit(d[kTurf]), Digit(d[kDirt]), Digit(d[kOther])};
}

CalcResult Factor17DistanceTopThreeDigits(const CalcContext& ctx) {
  // Turf keeps 1600 m with the short runs, dirt puts it with the long.
  enum { kTurfShort, kTurfLong, kDirtShort, kDirtLong, kOtherClass };
  auto class_of = [](std::string_view run) -> std::optional<int> {
    Surface s = SurfaceOfText(run);
    // This return comes before the distance is read, so a steeplechase run with a blank distance
    // still counts. On turf and dirt such a distance gives no class.
    if (s == kOther) return kOtherClass;
    std::optional<int32_t> d = AsInt16(FieldBytes(run, ex::kDistance));
    if (!d) return std::nullopt;
    if (s == kTurf) return *d <= 1600 ? kTurfShort : kTurfLong;
    return *d < 1600 ? kDirtShort : kDirtLong;
  };
  std::array<Tally, 5> tallies;
  for (int32_t j = 1; j < ctx.pos; ++j) {
    std::string_view run = ctx.run(j);
    std::optional<int> k = class_of(run);
    // One earlier turf or dirt run with an unreadable distance leaves the whole code without a
    // result, even if the current run is on the other surface.
    if (!k) return std::nullopt;
    ++tallies[*k].runs;
    if (TopThree(run)) ++tallies[*k].hits;
  }
  std::array<int, 5> d;
  for (int k = 0; k < 5; ++k) d[k] = Tenths(tallies[k], 9);
  std::string_view run = ctx.current();
  if (ctx.pos == 1) {
    // A first run sets both distance digits of its surface, whatever its own distance, so a turf
    // finish in the first three gives "99".
    int own = TopThree(run) ? 9 : 0;
    switch (SurfaceOfText(run)) {
      case kTurf:
        d[kTurfShort] = d[kTurfLong] = own;
        break;
      case kDirt:
        d[kDirtShort] = d[kDirtLong] = own;
        break;
      case kOther:
        d[kOtherClass] = own;
        break;
    }
  }
  // Must follow the first-run step, which a single run has also gone through.
  if (ctx.run_count() == 1) d = {0, 0, 0, 0, 0};
  std::string_view track = TrackText(run);
  bool turf = InTextRange(track, "00", "21");
  // Any other track has one digit and needs no distance, so it returns before the distance is
  // read.
  if (!turf && !InTextRange(track, "22", "49")) return std::string{Digit(d[kOtherClass])};
  std::optional<int32_t> distance = AsInt16(FieldBytes(run, ex::kDistance));
  if (!distance) return std::nullopt;
  if (turf) {
    // The class of the current distance comes first. With short 9 and long 0, a turf run over 1600
    // m gives "90" and one over 1700 m gives "09".
    return *distance <= 1600 ? std::string{Digit(d[kTurfShort]), Digit(d[kTurfLong])}
                             : std::string{Digit(d[kTurfLong]), Digit(d[kTurfShort])};
  }
  return *distance < 1600 ? std::string{Digit(d[kDirtShort]), Digit(d[kDirtLong])}
                          : std::string{Digit(d[kDirtLong]), Digit(d[kDirtShort])};
}

CalcResult Factor17SurfaceTopThreeScore(const CalcContext& ctx) {
  // Surfaces by track number: turf 0 to 22, dirt 23 to 49, the rest other.
  auto surface_of = [](std::string_view run) -> std::optional<Surface> {
    std::optional<int32_t> t = TrackNumber(run);
    if (!t) return std::nullopt;
    if (*t >= 0 && *t <= 22) return kTurf;
    if (*t >= 23 && *t <= 49) return kDirt;
    return kOther;
  };
  std::array<Tally, 3> tallies;
  for (int32_t j = 1; j < ctx.pos; ++j) {
    std::string_view run = ctx.run(j);
    std::optional<Surface> s = surface_of(run);
    if (!s) return std::nullopt;
    ++tallies[*s].runs;
    if (TopThree(run)) ++tallies[*s].hits;
  }
  std::array<int, 3> score;
  // In 25ths the cap of 20 is reached at four hits in five runs; 1 of 2 is 12.5 and rounds to the
  // even 12.
  for (int k = 0; k < 3; ++k)
    score[k] = std::min(ScaledRate(tallies[k].hits, tallies[k].runs, 25), 20);
  std::optional<Surface> own = surface_of(ctx.current());
  if (!own) return std::nullopt;
  if (ctx.pos == 1) score[*own] = TopThree(ctx.current()) ? 20 : 0;
  if (ctx.run_count() == 1) score = {0, 0, 0};
  // The run's own score, then whether the other surface has one.
  Surface other = *own == kDirt ? kTurf : kDirt;
  // The score is padded to two digits, so the code has three characters: a turf score of 12 with a
  // dirt score above 0 gives "121". A steeplechase run takes dirt as its other surface.
  return LastDigits(score[*own], 2) + (score[other] != 0 ? "1" : "0");
}

CalcResult Factor17SireTopTwoRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string code = "10";
  std::optional<std::string_view> sire = Lookup(ctx, MasterFile::kStallions, Sire(run), kNoSire);
  if (!sire) return std::nullopt;
  if (!sire->empty()) {
    std::optional<int32_t> t = TrackNumber(run);
    // The track matters only once the sire is found; without a record an unreadable track still
    // gives "10".
    if (!t) return std::nullopt;
    // Tracks 0 to 9, 22 and 27 upward are not flat here and take the steeplechase rate.
    bool flat = (*t >= 10 && *t <= 21) || (*t >= 23 && *t <= 26);
    CalcResult r = RateCode('1', *sire, flat ? kSireTopTwo : kSireTopTwoSteeplechase);
    if (!r) return std::nullopt;
    code = *r;
  }
  // From 10 percent on the code has three digits and exceeds 100: 12 percent gives "112", which
  // becomes "19". That is also the code of 9 percent.
  return CapCode(std::move(code), 100, "19");
}

CalcResult Factor17HorseTrackRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<std::string_view> horse =
      Lookup(ctx, MasterFile::kActiveHorseRates, Pedigree(run), kNoPedigree);
  if (!horse) return std::nullopt;
  if (horse->empty()) return "10";
  std::optional<int32_t> t = TrackNumber(run);
  if (!t) return std::nullopt;
  return RateCode('1', *horse, HorseGroupRate(TrackGroup(*t)));
}

CalcResult Factor17HorseOrSireTrackRate(const CalcContext& ctx) {
  CalcResult code = Factor17HorseTrackRate(ctx);
  // The test is on the text, so a horse that was found with a rate of 0 goes on to the sire just
  // like one that was not found.
  if (!code || *code != "10") return code;
  std::string_view run = ctx.current();
  std::optional<std::string_view> sire = Lookup(ctx, MasterFile::kStallions, Sire(run), kNoSire);
  if (!sire) return std::nullopt;
  if (sire->empty()) return code;
  std::optional<int32_t> t = TrackNumber(run);
  if (!t) return std::nullopt;
  return RateCode('2', *sire, SireGroupRate(TrackGroup(*t)));
}

CalcResult Factor17HorseTopThreeRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> t = TrackNumber(run);
  // The track chooses the file, so it must be readable even when the pedigree number is blank.
  if (!t) return std::nullopt;
  // Steeplechase runs take every horse's rates, the others the active horses'.
  MasterFile file = (*t < 0 || *t > 49) ? MasterFile::kHorseRates : MasterFile::kActiveHorseRates;
  std::string code = "10";
  std::optional<std::string_view> horse = Lookup(ctx, file, Pedigree(run), kNoPedigree);
  if (!horse) return std::nullopt;
  if (!horse->empty()) {
    CalcResult r = RateCode('1', *horse, kOverallTopThree);
    if (!r) return std::nullopt;
    code = *r;
  }
  return YoungestAndCap(ctx, std::move(code));
}

CalcResult Factor17DistanceBandRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> t = TrackNumber(run);
  if (!t) return std::nullopt;
  std::string code = "10";
  // Either lookup is skipped for a sire of ten blanks.
  bool sire_blank = Sire(run) == kNoPedigree;
  // Both branches call MasterRecord directly instead of Lookup, so a sire number of ten zeros is
  // looked up like any other key.
  if (*t < 0 || *t > 49) {
    std::optional<std::string_view> horse =
        sire_blank ? std::string_view() : MasterRecord(ctx, MasterFile::kHorseRates, Pedigree(run));
    if (!horse) return std::nullopt;
    if (!horse->empty()) {
      CalcResult r = RateCode('1', *horse, HorseGroupRate(7));
      if (!r) return std::nullopt;
      code = *r;
    }
  } else {
    std::optional<std::string_view> sire =
        sire_blank ? std::string_view() : MasterRecord(ctx, MasterFile::kStallions, Sire(run));
    if (!sire) return std::nullopt;
    std::string_view distance = FieldBytes(run, ex::kDistance);
    // Group 0 means that no rate applies and the code stays "10": the sire has no record, or the
    // track is 0 to 9 or 25 to 49.
    int group = 0;
    char prefix = '2';
    if (!sire->empty() && *t >= 10 && *t <= 22) {
      // Turf distances compare as texts.
      if (InTextRange(distance, "1000", "1600")) {
        group = 20;
        prefix = '1';
      } else {
        // Group 22 takes every text outside both ranges, short distances included: "0800" sorts
        // below "1000" and ends here.
        group = InTextRange(distance, "1601", "2100") ? 21 : 22;
      }
    } else if (!sire->empty() && (*t == 23 || *t == 24)) {
      std::optional<int32_t> d = AsInt16(distance);
      // Only tracks 23 and 24 with a found sire need a numeric distance; elsewhere a blank one
      // does no harm.
      if (!d) return std::nullopt;
      if (*d >= 1000 && *d <= 1600) {
        group = 23;
        prefix = '1';
      } else {
        group = (*d >= 1601 && *d <= 2100) ? 24 : 25;
      }
    }
    if (group != 0) {
      CalcResult r = RateCode(prefix, *sire, SireGroupRate(group));
      if (!r) return std::nullopt;
      code = *r;
    }
  }
  return YoungestAndCap(ctx, std::move(code));
}

CalcResult Factor17SireTopThreeRate(const CalcContext& ctx) {
  std::string code = "10";
  std::optional<std::string_view> sire =
      Lookup(ctx, MasterFile::kStallions, Sire(ctx.current()), kNoSire);
  if (!sire) return std::nullopt;
  if (!sire->empty()) {
    CalcResult r = RateCode('1', *sire, kOverallTopThree);
    if (!r) return std::nullopt;
    code = *r;
  }
  return YoungestAndCap(ctx, std::move(code));
}

CalcResult Factor17TrainerPrizeLog(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string code = "00";
  std::optional<std::string_view> trainer =
      Lookup(ctx, MasterFile::kTrainerStats, FieldBytes(run, ex::kTrainerCode), kNoTrainer);
  if (!trainer) return std::nullopt;
  if (!trainer->empty()) {
    std::optional<int32_t> t = TrackNumber(run);
    if (!t) return std::nullopt;
    // Career run count and main prize: turf and dirt, or steeplechase.
    bool flat = *t >= 0 && *t <= 29;
    double runs = ValueOf(FieldBytes(*trainer, flat ? StoredField{107, 6} : StoredField{113, 6}));
    double prize = ValueOf(FieldBytes(*trainer, flat ? StoredField{89, 9} : StoredField{98, 9}));
    // Zero runs would divide by zero and a zero quotient has no logarithm, so both keep "00",
    // which ends as "26".
    if (runs != 0) {
      double q = prize / runs;
      if (q != 0) {
        std::optional<int32_t> log = LogCode(q);
        if (!log) return std::nullopt;
        // Adding 100 before taking the last two characters keeps a leading zero: a log code of 29
        // gives 129 and "29", and 5 gives 105 and "05".
        code = std::string(LastChars(NumberText(int64_t{*log} + 100), 2));
      }
    }
  }
  // With two digits each, text order equals numeric order, so these comparisons clamp the code to
  // "26" through "36".
  if (code <= "26") return "26";
  if (code <= "36") return code;
  return "36";
}

std::span<const CalculatorInfo> AltSlot17Calculators() {
  // The table is static because the returned span only points to it and must stay valid after the
  // call.
  static constexpr CalculatorInfo kTable[] = {
      {17, "Factor17SireTopTwoRate", false, Factor17SireTopTwoRate},
      {17, "Factor17SurfaceTopTwoDigits", false, Factor17SurfaceTopTwoDigits},
      {17, "Factor17SurfaceTopThreeDigits", false, Factor17SurfaceTopThreeDigits},
      {17, "Factor17DistanceTopThreeDigits", false, Factor17DistanceTopThreeDigits},
      {17, "Factor17SurfaceTopThreeScore", false, Factor17SurfaceTopThreeScore},
      {17, "Factor17HorseTrackRate", false, Factor17HorseTrackRate},
      {17, "Factor17HorseOrSireTrackRate", false, Factor17HorseOrSireTrackRate},
      {17, "Factor17HorseTopThreeRate", false, Factor17HorseTopThreeRate},
      {17, "Factor17DistanceBandRate", false, Factor17DistanceBandRate},
      {17, "Factor17SireTopThreeRate", false, Factor17SireTopThreeRate},
      {17, "Factor17TrainerPrizeLog", false, Factor17TrainerPrizeLog},
  };
  return kTable;
}

}  // namespace orvan
