// JvGenWorld: the population behind a synthetic JV-Data source folder,
// drawn once from the seed before any record is written.
//
// Breeding horses come in 14 generations, each born 8 years after the one
// before; the oldest have blank or all-zero parents, every later one has a
// sire and a dam of the generation before. So a racehorse (whose parents are
// of the youngest generation) has all 14 ancestors of its pedigree and its
// female line up to the twelfth dam among the breeding horses. Races run on
// Saturdays and Sundays from the first Saturday of 2020, three courses a
// day, twelve races each; runners are racehorses aged 2 to 7, every runner
// with a jockey; results follow each horse's ability. Everything a record
// needs that is not here (names, make dates, extra versions) is drawn from
// the entity's own random stream when the record is written.
#ifndef ORVAN_TOOLS_JVGEN_WORLD_H_
#define ORVAN_TOOLS_JVGEN_WORLD_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvan {

struct JvGenScale {
  int32_t races = 0;
  int32_t horses = 0;           // horse master (UM) records, one per horse
  int32_t breeding_horses = 0;  // HN
  int32_t progeny = 0;          // SK: every horse, and foals that never ran
  int32_t jockeys = 0;
  int32_t trainers = 0;
  int32_t breeders = 0;
  int32_t owners = 0;
  int32_t market_sales = 0;

  // "small", "full", or a multiple of full such as "4x" (1x to 64x); false
  // for another name.
  static bool FromName(std::string_view name, JvGenScale* out);
};

inline constexpr uint32_t kNoOne = 0xFFFFFFFFu;
inline constexpr int kGenerations = 14;

enum TrackSurface : uint8_t { kTurf = 0, kDirt = 1, kJump = 2 };

struct BreedingHorse {
  uint32_t sire = kNoOne;  // index into hn; kNoOne for the oldest generation
  uint32_t dam = kNoOne;
  uint16_t birth_year = 0;
  uint8_t sex = 1;  // 1 stallion, 2 mare
  uint8_t generation = 0;
  bool zero_parents = false;  // the oldest: parents all zeros instead of blank
  bool imported = false;
  uint32_t pedigree_seq = 0;  // 0: no pedigree number
};

struct Horse {
  uint32_t sire = 0;  // index into hn
  uint32_t dam = 0;
  uint32_t breeder = 0;
  uint32_t owner = 0;
  uint32_t trainer = 0;
  uint32_t pedigree_seq = 0;  // within the birth year
  uint16_t birth_year = 0;
  uint8_t birth_month = 1;
  uint8_t birth_day = 1;
  uint8_t sex = 1;  // 1 colt, 2 filly, 3 gelding
  uint8_t coat = 1;
  bool deregistered = false;
  int32_t deregistration_day = 0;  // days since 1970-01-01
  uint16_t ability = 0;
};

// A foal of the progeny records that is not a racehorse.
struct Foal {
  uint32_t sire = 0;
  uint32_t dam = 0;
  uint32_t breeder = 0;
  uint32_t pedigree_seq = 0;
  uint16_t birth_year = 0;
  uint8_t birth_month = 1;
  uint8_t birth_day = 1;
  uint8_t sex = 1;
};

struct Race {
  int32_t day = 0;  // days since 1970-01-01
  uint32_t first_run = 0;
  uint8_t runners = 0;
  uint8_t course = 1;  // 1..10
  uint8_t meeting = 1;
  uint8_t meeting_day = 1;
  uint8_t race_number = 1;
  uint8_t surface = kTurf;
  uint8_t track_code = 10;
  uint8_t weather = 1;
  uint8_t going = 1;
  uint16_t distance = 1600;
  char grade = ' ';
  char final_category = '7';  // '7', 'A', 'B' or '9' (called off)
  uint8_t name_word = 0;      // race name pieces of a named race
  uint8_t name_suffix = 0;
  uint8_t condition = 0;
  uint32_t first_prize = 0;  // 100 yen
};

struct Run {
  uint32_t race = 0;
  uint32_t horse = 0;
  uint32_t jockey = 0;
  uint8_t horse_number = 1;
  uint8_t bracket = 1;
  uint8_t placing = 0;  // 0: did not finish
  uint8_t popularity = 1;
  uint8_t style = 1;  // 1 leading .. 4 from far behind
  uint8_t abnormality = 0;
  uint8_t corners[4] = {0, 0, 0, 0};
  int8_t body_weight_change = 0;
  uint16_t body_weight = 480;
  uint16_t weight_carried = 550;  // 0.1 kg
  uint16_t time = 0;              // 0.1 s
  uint16_t last_3f = 0;           // 0.1 s
  uint16_t margin = 0;            // 0.1 s behind the runner in front (winner: ahead of second)
  uint16_t odds = 0;              // 0.1
  uint32_t prize = 0;             // 100 yen
};

struct Sale {
  uint32_t horse = 0;
  uint16_t year = 0;
  uint8_t market = 0;
  uint8_t age = 0;
  uint8_t month = 1;
  uint8_t first_day = 1;
  uint8_t days = 1;
  uint32_t price = 0;  // yen / 10000
};

// Run indices grouped by one id (CSR): the runs of id i are
// runs[begin[i] .. begin[i + 1]).
struct RunIndex {
  std::vector<uint32_t> begin;
  std::vector<uint32_t> runs;
};

struct JvGenWorld {
  JvGenScale scale;
  uint64_t seed = 0;

  std::vector<BreedingHorse> hn;
  std::vector<Horse> horses;
  std::vector<Foal> foals;
  std::vector<Race> races;
  std::vector<uint32_t> day_begin;  // races of race day k: [day_begin[k], day_begin[k + 1])
  std::vector<Run> runs;
  std::vector<Sale> sales;
  std::vector<uint32_t> breeder_code6;  // breeder code: these 6 digits and a 2-digit suffix
  std::vector<uint8_t> breeder_suffix;
  std::vector<uint32_t> jockey_trainer;  // the trainer each jockey belongs to

  RunIndex by_horse, by_jockey, by_trainer, by_breeder, by_owner;

  // The youngest generation of breeding horses: sires, then mares to the end.
  uint32_t youngest_sires_begin = 0;
  uint32_t youngest_mares_begin = 0;

  int32_t first_day = 0;  // first race day
  int32_t last_day = 0;   // last race day
  int32_t setup_day = 0;  // make date of the newest master records
  int32_t this_year = 0;  // year of the last race day

  bool counts_in_results(const Race& r) const { return r.final_category != '9'; }
};

void BuildWorld(const JvGenScale& scale, uint64_t seed, JvGenWorld* world);

// Calendar helpers (proleptic Gregorian, days since 1970-01-01).
int32_t DaysFromCivil(int32_t y, int32_t m, int32_t d);
void CivilFromDays(int32_t days, int32_t* y, int32_t* m, int32_t* d);
// 0 Sunday .. 6 Saturday.
int32_t Weekday(int32_t days);

}  // namespace orvan

#endif  // ORVAN_TOOLS_JVGEN_WORLD_H_
