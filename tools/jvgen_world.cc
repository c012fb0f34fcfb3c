/*
 * Draws a whole synthetic racing population from one random stream, each stage using what the
 * stages before it left in the shared JvGenWorld. BuildWorld sizes the calendar first, then
 * creates breeding horses, people, racehorses and foals, and only then the races, whose results
 * RunRace derives from ability. Once the last race day is known it dates the sales, groups the
 * runs by horse, jockey, trainer, breeder and owner, and decides which horses are struck off. The
 * stage order is therefore fixed, and records refer to each other by index into the world's
 * vectors. The calendar helpers at the end turn dates into day numbers and back.
 */
#include "tools/jvgen_world.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <numeric>

#include "tools/jvgen_rng.h"

namespace orvan {
namespace {

// The scales: the small one for tests and the main job, the full one the
// volume of a real setup download since 2020.
struct NamedScale {
  std::string_view name;
  JvGenScale scale;
  int32_t courses_per_day;
};

constexpr int32_t kRacesPerCourse = 12;

// The braces fill JvGenScale by position: races, horses, breeding horses, progeny, jockeys,
// trainers, breeders, owners, sales. FromName takes kScales[1] as the base of the multiples, so
// "full" must stay second.
constexpr NamedScale kScales[] = {
    {"small", {60, 600, 1500, 800, 30, 30, 60, 90, 120}, 1},
    {"full", {25000, 200000, 500000, 400000, 1000, 1000, 20000, 40000, 100000}, 3},
};

// BuildWorld and BuildRaces both ask here, so the estimated calendar and the one really built have
// the same number of days. A scale that matches no entry, such as "4x" with 100000 races, is
// decided by the threshold.
int32_t CoursesPerDay(const JvGenScale& s) {
  for (const NamedScale& n : kScales) {
    if (n.scale.races == s.races && n.scale.horses == s.horses) return n.courses_per_day;
  }
  return s.races >= 5000 ? 3 : 1;
}

// Racing ages 2 to 7 and how often each runs.
constexpr std::array<int, 6> kAgeWeights = {10, 30, 25, 18, 10, 7};
constexpr int kOldestAge = 7;

// In these tables an entry listed twice is drawn twice as often: turf track 11 has two chances in
// ten, track 20 one.
constexpr uint8_t kTurfTracks[] = {11, 12, 17, 18, 11, 17, 18, 12, 20, 21};
constexpr uint8_t kDirtTracks[] = {23, 24, 23, 24, 25, 26, 27, 28};
constexpr uint8_t kJumpTracks[] = {51, 52, 53, 54, 55, 56, 57, 58, 59};
constexpr uint16_t kTurfDistances[] = {1200, 1400, 1600, 1800, 2000, 2000, 2200,
                                       2400, 2500, 1600, 1800, 3000, 3200, 3600};
constexpr uint16_t kDirtDistances[] = {1000, 1150, 1200, 1300, 1400, 1600,
                                       1700, 1800, 1900, 2000, 2100, 2400};
constexpr uint16_t kJumpDistances[] = {2750, 2880, 3000, 3110, 3140, 3200,
                                       3300, 3350, 3570, 3900, 4100, 4250};

// Market: first month, length in days, ages sold there.
struct MarketDef {
  uint8_t month;
  uint8_t days;
  uint8_t age;
};
// Each age from 0 to 2 needs at least one market here, because BuildSales redraws until the ages
// agree and would otherwise loop forever.
constexpr MarketDef kMarketDefs[] = {{7, 2, 0},  {7, 1, 1}, {8, 5, 1},
                                     {10, 4, 1}, {4, 1, 2}, {8, 1, 1}};

template <typename T, size_t N>
T PickFrom(Rng* rng, const T (&table)[N]) {
  return table[rng->Below(N)];
}

// Per-year serial numbers of pedigree numbers.
class YearSerials {
 public:
  // Serials start at 1, which leaves 0 free to mean no pedigree number. The 400 slots keep apart
  // all birth years from 1800 to 2199.
  uint32_t Next(int32_t year) { return ++count_[static_cast<size_t>(year - 1800) % count_.size()]; }

 private:
  std::array<uint32_t, 400> count_{};
};

// Appends the generations oldest first, and within each the sires before the mares, so a parent
// can be drawn from an index range alone. Later stages rely on this layout.
void BuildBreedingHorses(JvGenWorld* w, Rng* rng, int32_t youngest_hi) {
  const int32_t total = w->scale.breeding_horses;
  double weights[kGenerations];
  double sum = 0;
  // Each generation weighs 1.25 times the one before. With 1500 horses in all the oldest gets 17.
  for (int g = 0; g < kGenerations; ++g) sum += weights[g] = (g == 0 ? 1.0 : weights[g - 1] * 1.25);
  std::array<uint32_t, kGenerations + 1> gen_begin{};
  std::array<uint32_t, kGenerations> mare_begin{};
  YearSerials serials;
  int32_t left = total;
  for (int g = 0; g < kGenerations; ++g) {
    // The youngest generation takes what rounding down left over. At least two horses are kept so
    // that every generation has a sire and a mare.
    int32_t size = g == kGenerations - 1 ? left : static_cast<int32_t>(total * weights[g] / sum);
    size = std::max(size, 2);
    left -= size;
    int32_t sires = std::max(1, size / 12);
    gen_begin[g] = static_cast<uint32_t>(w->hn.size());
    mare_begin[g] = gen_begin[g] + static_cast<uint32_t>(sires);
    // The latest birth year of a generation: with youngest_hi 2009 it is 2009 for generation 13
    // and 1905 for generation 0. The five-year spread is shorter than the eight-year step, so
    // parents are always older than their offspring.
    const int32_t hi = youngest_hi - 8 * (kGenerations - 1 - g);
    for (int32_t i = 0; i < size; ++i) {
      BreedingHorse b;
      b.generation = static_cast<uint8_t>(g);
      b.sex = i < sires ? 1 : 2;
      b.birth_year = static_cast<uint16_t>(rng->Between(hi - 5, hi));
      b.imported = rng->Chance(g >= kGenerations - 2 ? 0.1 : 0.3);
      if (g == 0) {
        b.zero_parents = rng->Chance(0.5);
      } else {
        // The previous generation's sires are [ps, pm) and its mares [pm, pe). gen_begin[g] was
        // set above, before any horse of this generation was added, so it is also the end of the
        // previous one.
        const uint32_t ps = gen_begin[g - 1], pm = mare_begin[g - 1], pe = gen_begin[g];
        b.sire = ps + rng->Skewed(pm - ps, 2);
        b.dam = pm + rng->Below(pe - pm);
      }
      if (g >= kGenerations - 2 && !b.imported) b.pedigree_seq = serials.Next(b.birth_year);
      w->hn.push_back(b);
    }
    gen_begin[g + 1] = static_cast<uint32_t>(w->hn.size());
  }
  // Parents of racehorses and foals: the youngest generation.
  w->youngest_sires_begin = gen_begin[kGenerations - 1];
  // The mares run to the end of hn, so nothing may be appended to hn after this.
  w->youngest_mares_begin = mare_begin[kGenerations - 1];
}

void BuildPeople(JvGenWorld* w, Rng* rng) {
  const JvGenScale& s = w->scale;
  w->breeder_code6.resize(static_cast<size_t>(s.breeders));
  w->breeder_suffix.resize(static_cast<size_t>(s.breeders));
  uint32_t code = 100000;
  for (int32_t i = 0; i < s.breeders; ++i) {
    // A few breeders share the first six code characters with the one before.
    if (i % 50 == 25) {
      // Reads the entry before, which exists because the first such i is 25. Breeder 24 gets
      // 100024 with suffix 0, breeder 25 the same code with suffix 1, and breeder 26 goes on with
      // 100025.
      w->breeder_code6[i] = w->breeder_code6[i - 1];
      w->breeder_suffix[i] = 1;
    } else {
      w->breeder_code6[i] = code++;
      w->breeder_suffix[i] = 0;
    }
  }
  w->jockey_trainer.resize(static_cast<size_t>(s.jockeys));
  for (uint32_t& t : w->jockey_trainer) t = rng->Below(static_cast<uint32_t>(s.trainers));
}

void BuildHorses(JvGenWorld* w, Rng* rng, int32_t first_birth, int32_t last_birth) {
  const JvGenScale& s = w->scale;
  const uint32_t sires_begin = w->youngest_sires_begin;
  const uint32_t mares_begin = w->youngest_mares_begin;
  const uint32_t hn_end = static_cast<uint32_t>(w->hn.size());
  // Shared by horses and foals, so no two of them have the same number within a birth year.
  // Breeding horses use a counter of their own, but their birth years end before these begin.
  YearSerials serials;
  w->horses.resize(static_cast<size_t>(s.horses));
  for (Horse& h : w->horses) {
    h.birth_year = static_cast<uint16_t>(rng->Between(first_birth, last_birth));
    h.birth_month = static_cast<uint8_t>(rng->Between(2, 6));
    h.birth_day = static_cast<uint8_t>(rng->Between(1, 28));
    h.pedigree_seq = serials.Next(h.birth_year);
    h.sire = sires_begin + rng->Skewed(mares_begin - sires_begin, 2);
    h.dam = mares_begin + rng->Below(hn_end - mares_begin);
    h.breeder = rng->Skewed(static_cast<uint32_t>(s.breeders), 2);
    h.owner = rng->Skewed(static_cast<uint32_t>(s.owners), 2);
    h.trainer = rng->Skewed(static_cast<uint32_t>(s.trainers), 2);
    h.sex = static_cast<uint8_t>(rng->Chance(0.1) ? 3 : rng->Between(1, 2));
    h.coat = static_cast<uint8_t>(rng->Chance(0.6) ? rng->Between(1, 3) : rng->Between(4, 11));
    h.ability = static_cast<uint16_t>(rng->Below(1000));
  }
  // Progeny counts the racehorses too, so only the difference becomes foals: 800 - 600 = 200 in
  // the small scale.
  const int32_t foals = std::max(0, s.progeny - s.horses);
  w->foals.resize(static_cast<size_t>(foals));
  for (Foal& f : w->foals) {
    f.birth_year = static_cast<uint16_t>(rng->Between(first_birth, last_birth + 1));
    f.birth_month = static_cast<uint8_t>(rng->Between(2, 6));
    f.birth_day = static_cast<uint8_t>(rng->Between(1, 28));
    f.pedigree_seq = serials.Next(f.birth_year);
    f.sire = sires_begin + rng->Skewed(mares_begin - sires_begin, 2);
    f.dam = mares_begin + rng->Below(hn_end - mares_begin);
    f.breeder = rng->Skewed(static_cast<uint32_t>(s.breeders), 2);
    f.sex = static_cast<uint8_t>(rng->Between(1, 2));
  }
}

// Bracket of horse number k (1-based) among n runners: eight brackets, the
// later ones taking the extra runners.
uint8_t BracketOf(int k, int n) {
  // With 10 runners base is 1, extra 2 and small 6: numbers 1 to 6 have a bracket each, 7 and 8
  // share bracket 7, 9 and 10 share bracket 8.
  if (n <= 8) return static_cast<uint8_t>(k);
  int base = n / 8, extra = n % 8;
  int small = 8 - extra;  // brackets with base runners
  if (k <= small * base) return static_cast<uint8_t>((k - 1) / base + 1);
  return static_cast<uint8_t>(small + (k - small * base - 1) / (base + 1) + 1);
}

// Expects course and race_number to be set already. The surface comes first because distance,
// track, condition and later the runners' ages depend on it.
void SetUpRace(Race* r, Rng* rng, int weekday) {
  const int no = r->race_number;
  // Race 4 of a Sunday is a steeplechase, now and then on Saturdays too.
  if (no == 4 && (weekday == 0 || rng->Chance(0.1))) {
    r->surface = kJump;
  } else if (no <= 3) {
    r->surface = rng->Chance(0.8) ? kDirt : kTurf;
  } else {
    r->surface = rng->Chance(0.45) ? kDirt : kTurf;
  }
  switch (r->surface) {
    case kTurf:
      r->distance = PickFrom(rng, kTurfDistances);
      r->track_code = PickFrom(rng, kTurfTracks);
      // Replaces both values together, since this track code goes with one distance only.
      if (r->course == 4 && rng->Chance(0.1)) {  // the straight course
        r->track_code = 10;
        r->distance = 1000;
      }
      break;
    case kDirt:
      r->distance = PickFrom(rng, kDirtDistances);
      r->track_code = PickFrom(rng, kDirtTracks);
      if (rng->Chance(0.01)) r->track_code = 29;
      break;
    default:
      r->distance = PickFrom(rng, kJumpDistances);
      r->track_code = PickFrom(rng, kJumpTracks);
  }
  double u = rng->Unit();
  if (no == 11) {
    // The limits are cumulative: 6% A, 10% B, 20% C, 44% E and the rest without a grade.
    r->grade = u < 0.06 ? 'A' : u < 0.16 ? 'B' : u < 0.36 ? 'C' : u < 0.8 ? 'E' : ' ';
  } else if (no >= 9) {
    r->grade = u < 0.5 ? 'E' : ' ';
  }
  // Must come before the prize switch, so that a lowered race also gets the prize of its new
  // grade.
  if (weekday == 6 && r->grade == 'A') r->grade = 'B';  // the biggest races are on Sundays
  r->name_word = static_cast<uint8_t>(rng->Below(20));
  r->name_suffix = static_cast<uint8_t>(rng->Below(6));
  r->condition = static_cast<uint8_t>(r->surface == kJump ? 9 : rng->Below(9));
  switch (r->grade) {
    case 'A':
      r->first_prize = static_cast<uint32_t>(rng->Between(1000000, 3000000));
      break;
    case 'B':
      r->first_prize = static_cast<uint32_t>(rng->Between(540000, 700000));
      break;
    case 'C':
      r->first_prize = static_cast<uint32_t>(rng->Between(380000, 450000));
      break;
    case 'E':
      r->first_prize = static_cast<uint32_t>(rng->Between(150000, 250000));
      break;
    default:
      r->first_prize = static_cast<uint32_t>(rng->Between(50000, 150000));
  }
  double w = rng->Unit();
  r->weather = static_cast<uint8_t>(w < 0.6 ? 1 : w < 0.85 ? 2 : w < 0.95 ? 3 : rng->Between(4, 6));
  double g = rng->Unit();
  r->going = static_cast<uint8_t>(g < 0.7 ? 1 : g < 0.88 ? 2 : g < 0.96 ? 3 : 4);
}

// The last version of race i: mostly final results; a local-authority
// race, an overseas race or a race called off at fixed places, so that even
// a small world has each.
char FinalCategory(size_t i) {
  // i is the index in w->races. Among 60 races, 7 and 47 become 'A', 19 and 59 become 'B', and 31
  // becomes '9'.
  switch (i % 40) {
    case 7:
      return 'A';
    case 19:
      return 'B';
    case 31:
      return '9';
    default:
      return '7';
  }
}

// Results from ability: finish order, popularity, odds, times, corners.
void RunRace(JvGenWorld* w, Race* r, Rng* rng) {
  const int n = r->runners;
  // The runs of the race must already lie together from first_run on. The pointer holds only while
  // nothing is appended to w->runs.
  Run* runs = &w->runs[r->first_run];
  std::vector<int> order(static_cast<size_t>(n));
  std::vector<int> key(static_cast<size_t>(n));
  // Horse numbers: a random draw.
  std::iota(order.begin(), order.end(), 0);
  // A shuffle from the back; afterwards the run at order[i] receives horse number i + 1.
  for (int i = n - 1; i > 0; --i)
    std::swap(order[i], order[rng->Below(static_cast<uint32_t>(i + 1))]);
  for (int i = 0; i < n; ++i) {
    runs[order[i]].horse_number = static_cast<uint8_t>(i + 1);
    runs[order[i]].bracket = BracketOf(i + 1, n);
  }
  // Leaves in order[p] the run ranked p, highest score first, ties in run order. The scores draw
  // random numbers, so they are computed once into key; drawing inside the comparison would make
  // the sort inconsistent.
  auto rank_by = [&](auto score) {
    for (int i = 0; i < n; ++i) key[i] = score(i);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] > key[b]; });
  };
  // Popularity.
  rank_by([&](int i) { return w->horses[runs[i].horse].ability + rng->Between(0, 250); });
  for (int p = 0; p < n; ++p) {
    Run& run = runs[order[p]];
    const int pop = p + 1;
    run.popularity = static_cast<uint8_t>(pop);
    // In tenths: the favourite gets 20 to 30, that is 2.0 to 3.0, and the cap keeps long shots
    // within four digits.
    run.odds =
        static_cast<uint16_t>(std::min(9999, 12 + pop * pop * 8 + rng->Between(0, 10 * pop)));
  }
  // Finish order; a few do not finish.
  for (int i = 0; i < n; ++i) runs[i].abnormality = rng->Chance(0.01) ? 4 : 0;
  // The penalty far exceeds any ability plus luck, so non-finishers sort last and the placings of
  // the others run from 1 without gaps.
  rank_by([&](int i) {
    return (runs[i].abnormality != 0 ? -100000 : 0) + w->horses[runs[i].horse].ability +
           rng->Between(0, 450);
  });
  const double speed = r->surface == kTurf ? 16.7 : r->surface == kDirt ? 16.1 : 14.0;
  const double slow = 1.0 + 0.01 * (r->going - 1);
  // Metres over metres per second, in tenths: 1600 m on turf at 16.7 with going 1 gives 958, or
  // 95.8 seconds. Each step of going adds one percent.
  int time = static_cast<int>(r->distance / (speed + 0.01 * rng->Between(-40, 40)) * 10.0 * slow);
  int prev_time = time;
  static constexpr uint32_t kShare[] = {100, 40, 25, 15, 10};
  for (int p = 0; p < n; ++p) {
    Run& run = runs[order[p]];
    if (run.abnormality != 0) {
      run.placing = 0;
      continue;
    }
    // The gap may be zero, so two runners can share a time while their placings still differ.
    if (p > 0) time += static_cast<int>(rng->Skewed(9, 2));
    run.placing = static_cast<uint8_t>(p + 1);
    run.time = static_cast<uint16_t>(time);
    run.margin = static_cast<uint16_t>(time - prev_time);
    prev_time = time;
    int base3f = r->surface == kTurf ? 345 : r->surface == kDirt ? 372 : 385;
    run.last_3f = static_cast<uint16_t>(base3f + 2 * p + rng->Between(-10, 10));
    if (p < 5)
      run.prize = static_cast<uint32_t>(static_cast<uint64_t>(r->first_prize) * kShare[p] / 100);
  }
  // The loop left the winner's margin at 0, having nobody in front. It takes the second's margin,
  // or stays 0 when no second runner finished.
  if (n > 1 && runs[order[1]].placing == 2) runs[order[0]].margin = runs[order[1]].margin;
  // Corners: short races pass two, the others four.
  const int first_corner = r->distance <= 1200 ? 2 : 0;
  for (int c = first_corner; c < 4; ++c) {
    rank_by([&](int i) {
      int place = runs[i].placing == 0 ? n : runs[i].placing;
      // A place counts 10 points and the luck shrinks from 60 points either way at the first
      // corner to 15 at the last, so the order closes in on the finish. The minus sign puts the
      // lowest sum in front.
      return -(place * 10 + rng->Between(-(4 - c) * 15, (4 - c) * 15));
    });
    for (int p = 0; p < n; ++p) runs[order[p]].corners[c] = static_cast<uint8_t>(p + 1);
  }
  for (int i = 0; i < n; ++i) {
    Run& run = runs[i];
    int pos = run.corners[first_corner];
    // With 16 runners, positions 1 and 2 at the first corner passed give style 1, 3 to 8 style 2,
    // 9 to 12 style 3 and the rest 4.
    run.style = static_cast<uint8_t>(pos <= std::max(1, n / 8) ? 1
                                     : pos * 2 <= n            ? 2
                                     : pos * 4 <= 3 * n        ? 3
                                                               : 4);
    run.weight_carried = static_cast<uint16_t>(rng->Between(52, 58) * 10);
    run.body_weight = static_cast<uint16_t>(rng->Between(400, 540));
    run.body_weight_change = static_cast<int8_t>(2 * rng->Between(-6, 6));
  }
}

void BuildRaces(JvGenWorld* w, Rng* rng, int32_t first_birth) {
  const JvGenScale& s = w->scale;
  const int32_t per_course = kRacesPerCourse;
  const int32_t courses = CoursesPerDay(s);
  const int32_t per_day = courses * per_course;
  // Rounded up, so a last day may be partly filled: 60 races at 12 a day need 5 days.
  const int32_t days = (s.races + per_day - 1) / per_day;
  w->first_day = DaysFromCivil(2020, 1, 4);  // the first Saturday

  // Racehorses by birth year; a third of the horses never run.
  std::vector<std::vector<uint32_t>> by_year;
  for (uint32_t h = 0; h < w->horses.size(); ++h) {
    if (rng->Chance(0.35)) continue;
    size_t y = static_cast<size_t>(w->horses[h].birth_year - first_birth);
    if (by_year.size() <= y) by_year.resize(y + 1);
    by_year[y].push_back(h);
  }
  // Far enough before the first race day that every horse counts as rested at the start.
  std::vector<int32_t> last_run(w->horses.size(), -1000);
  std::vector<uint32_t> in_race;
  std::array<int32_t, 11> course_days{};
  int32_t course_year = 2020;
  const int age_total = std::accumulate(kAgeWeights.begin(), kAgeWeights.end(), 0);

  for (int32_t d = 0; d < days; ++d) {
    // Even d is a Saturday, odd d the Sunday after it: d = 3 gives first_day + 8.
    const int32_t day = w->first_day + (d / 2) * 7 + (d % 2);
    int32_t y, m, dd;
    CivilFromDays(day, &y, &m, &dd);
    if (y != course_year) {
      course_year = y;
      course_days.fill(0);
    }
    w->day_begin.push_back(static_cast<uint32_t>(w->races.size()));
    for (int32_t k = 0; k < courses && static_cast<int32_t>(w->races.size()) < s.races; ++k) {
      const uint8_t course = static_cast<uint8_t>((d * courses + k) % 10 + 1);
      const int32_t cd = course_days[course]++;
      for (int32_t no = 1; no <= per_course && static_cast<int32_t>(w->races.size()) < s.races;
           ++no) {
        Race r;
        r.day = day;
        r.course = course;
        // Every eight days at a course start a new meeting: cd 7 is meeting 1 day 8, cd 8 is
        // meeting 2 day 1.
        r.meeting = static_cast<uint8_t>(cd / 8 % 6 + 1);
        r.meeting_day = static_cast<uint8_t>(cd % 8 + 1);
        r.race_number = static_cast<uint8_t>(no);
        SetUpRace(&r, rng, Weekday(day));
        r.final_category = FinalCategory(w->races.size());
        r.first_run = static_cast<uint32_t>(w->runs.size());
        const int want = rng->Between(7, 16);
        in_race.clear();
        for (int i = 0; i < want; ++i) {
          uint32_t pick = kNoOne;
          for (int attempt = 0; attempt < 40 && pick == kNoOne; ++attempt) {
            // Walks the weights: a = 35 passes the 10 of age 2, and the remaining 25 is below 30,
            // so the age is 3.
            int a = static_cast<int>(rng->Below(static_cast<uint32_t>(age_total)));
            int age = 2;
            while (a >= kAgeWeights[age - 2]) a -= kAgeWeights[age - 2], ++age;
            if (r.surface == kJump && age == 2) age = 3;
            int64_t yi = static_cast<int64_t>(y - age) - first_birth;
            // No horse was born in that year, or none of them races; the attempt is used up and
            // another age is drawn.
            if (yi < 0 || yi >= static_cast<int64_t>(by_year.size()) || by_year[yi].empty())
              continue;
            const std::vector<uint32_t>& bucket = by_year[static_cast<size_t>(yi)];
            uint32_t h = bucket[rng->Below(static_cast<uint32_t>(bucket.size()))];
            // A rest of a week; never twice a day.
            if (last_run[h] + (attempt < 30 ? 7 : 1) > day) continue;
            pick = h;
          }
          if (pick == kNoOne) break;
          // Marked at once, so the same horse cannot be picked again for another place in this
          // race.
          last_run[pick] = day;
          in_race.push_back(pick);
        }
        if (in_race.size() < 2) continue;  // no field: the race is not run
        std::vector<uint32_t> jockeys;
        for (uint32_t h : in_race) {
          Run run;
          // The index the race will have once it is pushed below; no race may be added in between.
          run.race = static_cast<uint32_t>(w->races.size());
          run.horse = h;
          // No jockey rides twice in a race. The second condition ends the search when every
          // jockey is taken, which would otherwise never stop.
          do {
            run.jockey = rng->Skewed(static_cast<uint32_t>(s.jockeys), 2);
          } while (std::find(jockeys.begin(), jockeys.end(), run.jockey) != jockeys.end() &&
                   jockeys.size() < static_cast<size_t>(s.jockeys));
          jockeys.push_back(run.jockey);
          w->runs.push_back(run);
        }
        r.runners = static_cast<uint8_t>(in_race.size());
        w->races.push_back(r);
        // Called after the runs and the race are stored, because it writes the results into them
        // in place.
        RunRace(w, &w->races.back(), rng);
      }
    }
    w->last_day = day;
  }
  // The closing entry, so that the last day also has an end: 5 days give 6 entries.
  w->day_begin.push_back(static_cast<uint32_t>(w->races.size()));
}

void BuildSales(JvGenWorld* w, Rng* rng) {
  w->sales.resize(static_cast<size_t>(w->scale.market_sales));
  for (Sale& s : w->sales) {
    // No sale after the download: a horse too young for its sale is
    // drawn again.
    for (int attempt = 0; attempt < 20; ++attempt) {
      s.horse = rng->Below(static_cast<uint32_t>(w->horses.size()));
      // Two is the highest age sold, so a horse that passes has any sale of its own in a year
      // before this_year.
      if (w->horses[s.horse].birth_year + 2 < w->this_year) break;
    }
    double u = rng->Unit();
    s.age = static_cast<uint8_t>(u < 0.4 ? 0 : u < 0.9 ? 1 : 2);
    do {
      s.market = static_cast<uint8_t>(rng->Below(std::size(kMarketDefs)));
    } while (kMarketDefs[s.market].age != s.age);
    s.year = static_cast<uint16_t>(w->horses[s.horse].birth_year + s.age);
    s.month = kMarketDefs[s.market].month;
    s.days = kMarketDefs[s.market].days;
    // Keeps the whole sale inside its month, whatever the month's length.
    s.first_day = static_cast<uint8_t>(rng->Between(1, 28 - s.days));
    s.price = 100 + rng->Skewed(30000, 3);
  }
}

// A counting sort, with id_of(r) below ids. For run ids 2, 0, 2 and three ids, begin becomes 0, 1,
// 1, 3 and runs 1, 0, 2. Runs of one id keep their order, which is by date.
void BuildIndex(size_t ids, const std::vector<Run>& runs, RunIndex* index,
                const std::function<uint32_t(const Run&)>& id_of) {
  index->begin.assign(ids + 1, 0);
  for (const Run& r : runs) ++index->begin[id_of(r) + 1];
  for (size_t i = 0; i < ids; ++i) index->begin[i + 1] += index->begin[i];
  index->runs.assign(runs.size(), 0);
  // Write positions that move on as runs are placed, while begin keeps the starts.
  std::vector<uint32_t> next(index->begin.begin(), index->begin.end() - 1);
  for (uint32_t k = 0; k < runs.size(); ++k) index->runs[next[id_of(runs[k])]++] = k;
}

// Needs by_horse and setup_day. The day is filled in for every horse, so it means something only
// where deregistered is true.
void Deregister(JvGenWorld* w, Rng* rng) {
  for (uint32_t h = 0; h < w->horses.size(); ++h) {
    Horse& horse = w->horses[h];
    const uint32_t b = w->by_horse.begin[h], e = w->by_horse.begin[h + 1];
    if (b == e) {
      // Never ran: many are struck off without a race.
      horse.deregistered = rng->Chance(0.4);
      horse.deregistration_day = DaysFromCivil(horse.birth_year + 3, 1, 1) + rng->Between(0, 700);
    } else {
      horse.deregistered = rng->Chance(0.25);
      // The last run listed for a horse is its latest, since BuildIndex keeps the order of the
      // races.
      horse.deregistration_day =
          w->races[w->runs[w->by_horse.runs[e - 1]].race].day + rng->Between(10, 90);
    }
    // A date after the newest master records has not come yet, so the horse still counts as
    // registered.
    if (horse.deregistration_day > w->setup_day) horse.deregistered = false;
  }
}

}  // namespace

// Writes *out only when it returns true.
bool JvGenScale::FromName(std::string_view name, JvGenScale* out) {
  for (const NamedScale& n : kScales) {
    if (n.name == name) {
      *out = n.scale;
      return true;
    }
  }
  // "4x": four times the full volume, every count alike, so the data covers
  // four times the years with the same mix.
  if (name.size() < 2 || name.back() != 'x') return false;
  int32_t times = 0;
  for (char c : name.substr(0, name.size() - 1)) {
    // Testing times before it is multiplied keeps it below 650, so a long row of digits cannot
    // overflow.
    if (c < '0' || c > '9' || times > 64) return false;
    times = times * 10 + (c - '0');
  }
  if (times < 1 || times > 64) return false;
  JvGenScale s = kScales[1].scale;
  // A count added to JvGenScale must be listed here too, or it would stay at the single full
  // volume.
  for (int32_t* count : {&s.races, &s.horses, &s.breeding_horses, &s.progeny, &s.jockeys,
                         &s.trainers, &s.breeders, &s.owners, &s.market_sales}) {
    *count *= times;
  }
  *out = s;
  return true;
}

void BuildWorld(const JvGenScale& scale, uint64_t seed, JvGenWorld* w) {
  *w = JvGenWorld();
  w->scale = scale;
  w->seed = seed;
  // All stages share this stream, so the same seed and scale give the same world, and one draw
  // more or less changes everything drawn after it.
  Rng rng = StreamRng(seed, 0x574F524C44ull, 0);  // "WORLD"
  const int32_t courses = CoursesPerDay(scale);
  const int32_t days = (scale.races + courses * kRacesPerCourse - 1) / (courses * kRacesPerCourse);
  int32_t last_year, m, d;
  // Horses are made before the races, so the last year is worked out from the number of days: 5
  // days end in 2020, the 695 of the full scale in 2026.
  CivilFromDays(DaysFromCivil(2020, 1, 4) + (days / 2) * 7, &last_year, &m, &d);
  const int32_t first_birth = 2020 - kOldestAge;
  // The youngest runners are two years old. The lower limit keeps the range from turning around.
  const int32_t last_birth = std::max(first_birth, last_year - 2);
  BuildBreedingHorses(w, &rng, first_birth - 4);
  BuildPeople(w, &rng);
  BuildHorses(w, &rng, first_birth, last_birth);
  BuildRaces(w, &rng, first_birth);
  int32_t y;
  CivilFromDays(w->last_day, &y, &m, &d);
  w->this_year = y;
  w->setup_day = w->last_day + 7;
  BuildSales(w, &rng);
  BuildIndex(w->horses.size(), w->runs, &w->by_horse, [](const Run& r) { return r.horse; });
  BuildIndex(static_cast<size_t>(scale.jockeys), w->runs, &w->by_jockey,
             [](const Run& r) { return r.jockey; });
  // Trainer, breeder and owner are reached through the horse; jockey_trainer plays no part here.
  BuildIndex(static_cast<size_t>(scale.trainers), w->runs, &w->by_trainer,
             [w](const Run& r) { return w->horses[r.horse].trainer; });
  BuildIndex(static_cast<size_t>(scale.breeders), w->runs, &w->by_breeder,
             [w](const Run& r) { return w->horses[r.horse].breeder; });
  BuildIndex(static_cast<size_t>(scale.owners), w->runs, &w->by_owner,
             [w](const Run& r) { return w->horses[r.horse].owner; });
  Deregister(w, &rng);
}

// Counts years from March, so the leap day falls at the end. 2020-01-04 becomes year 2019, era 5,
// day 309 of its year and day 7248 of its era, which gives 18265.
int32_t DaysFromCivil(int32_t y, int32_t m, int32_t d) {
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down.
  const int32_t era = (y >= 0 ? y : y - 399) / 400;
  const int32_t yoe = y - era * 400;
  const int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: 18265 gives era 5, year 19 of it and day 309, hence 2020-01-04.
void CivilFromDays(int32_t z, int32_t* y, int32_t* m, int32_t* d) {
  z += 719468;
  const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int32_t doe = z - era * 146097;
  const int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March as 0, so 10 and 11 are January and February and belong to the next
  // calendar year.
  const int32_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

// Day 0 was a Thursday, hence the 4. The inner sum lifts negative remainders: day -1 gives 6, then
// 10 % 7 = 3, a Wednesday.
int32_t Weekday(int32_t days) { return ((days % 7 + 7) % 7 + 4) % 7; }

}  // namespace orvan
