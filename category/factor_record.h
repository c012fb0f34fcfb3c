// FactorRecord: one kept run of a factor file (SIBAITEM202001N2024.dat and
// its dirt and steeplechase twins), 199 bytes: three 7-character speed keys,
// thirty factor fields and CR LF. A field takes its calculator's text
// left-aligned, blank-padded or cut to its width; nothing else.
//
// The slot table is the one description of the fields: the factor steps
// fill the buffer from it, the categorisation steps cut the fields back out
// of it, and the category grid takes its column captions from it. The
// captions label the slots; they do not say what the live calculator of a
// slot computes.
#ifndef ORVAN_CATEGORY_FACTOR_RECORD_H_
#define ORVAN_CATEGORY_FACTOR_RECORD_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/field_table.h"

namespace orvan {

inline constexpr int32_t kFactorRecordLength = 199;
inline constexpr int kFactorSlotCount = 30;
inline constexpr int32_t kSpeedKeyLength = 7;

struct FactorSlot {
  int slot;                     // 1..30
  StoredField field;            // offset and width in the record
  std::string_view caption;     // column caption of the category grid (UTF-8)
  std::string_view calculator;  // name of the live calculator of the slot
};

inline constexpr StoredField kAgariKeyField{0, 7};
inline constexpr StoredField kPaceKeyField{7, 7};
inline constexpr StoredField kSohaKeyField{14, 7};
inline constexpr StoredField kFactorCrLfField{197, 2};

inline constexpr std::array<FactorSlot, kFactorSlotCount> kFactorSlots{{
    {1, {21, 9}, "(1)年場回日ト", "RaceYear"},
    {2, {30, 11}, "(2)頭数馬番", "CourseDayPost"},
    {3, {41, 9}, "(3)前回C1234", "PrevGradeSurfaceDistance"},
    {4, {50, 4}, "(4)性別負担", "WeightCarried"},
    {5, {54, 5}, "(5)平賞/R", "PrizeLog"},
    {6, {59, 6}, "(6)騎手", "RaceSymbolCode"},
    {7, {65, 5}, "(7)人気乖離", "JockeyRateCode"},
    {8, {70, 4}, "(8)馬場状態", "HorseRateCode"},
    {9, {74, 3}, "(9)累積R数", "RunNumberCode"},
    {10, {77, 3}, "(10)性別負担率", "WeightRatioSexCode"},
    {11, {80, 4}, "(11)性別馬体重", "BodyWeightCode"},
    {12, {84, 3}, "(12)馬齢", "SexAgeCode"},
    {13, {87, 6}, "(13)連対率父馬齢", "SireEarningsLog"},
    {14, {93, 6}, "(14)競走間隔", "IntervalCode"},
    {15, {99, 6}, "(15)負担増減", "PrevOddsLog"},
    {16, {105, 4}, "(16)馬体重増減", "GoingSireRateCode"},
    {17, {109, 4}, "(17)距離見習", "PaceResidual"},
    {18, {113, 6}, "(18)生産者", "JockeyAgeApprenticeCode"},
    {19, {119, 5}, "(19)調教師", "TrainerRateCode"},
    {20, {124, 10}, "(20)父馬", "SirePrizePerStartLog"},
    {21, {134, 10}, "(21)母父", "RaceNumberGradeCode"},
    {22, {144, 5}, "(22)第何子", "DistanceCourseCode"},
    {23, {149, 10}, "(23)馬記号", "DistanceSireRateCode"},
    {24, {159, 6}, "(24)騎手年齢", "HorseNumberCode"},
    {25, {165, 4}, "(25)母年齢", "HorseSymbolCode"},
    {26, {169, 4}, "(26)ブリンカー", "PrevTimeGapCode"},
    {27, {173, 8}, "(27)馬主コード", "MeetingDayCode"},
    {28, {181, 6}, "(28)開催月", "RunnersCode"},
    {29, {187, 6}, "(29)1着タイム差", "AgariResidual"},
    {30, {193, 4}, "(30)前々走馬体重増減", "HorsePrizePerStartLog"},
}};

// Slot k (1..30).
constexpr const FactorSlot& FactorSlotOf(int k) { return kFactorSlots[static_cast<size_t>(k - 1)]; }

namespace factor_record_internal {
constexpr bool SlotsTile() {
  int32_t at = kSohaKeyField.end();
  for (size_t i = 0; i < kFactorSlots.size(); ++i) {
    if (kFactorSlots[i].slot != static_cast<int>(i) + 1 || kFactorSlots[i].field.offset != at) {
      return false;
    }
    at = kFactorSlots[i].field.end();
  }
  return at == kFactorCrLfField.offset && kFactorCrLfField.end() == kFactorRecordLength;
}
}  // namespace factor_record_internal
static_assert(factor_record_internal::SlotsTile(), "the fields must tile the record");

// A new window's buffer: NUL characters in every byte.
inline std::string NewFactorRecordBuffer() { return std::string(kFactorRecordLength, '\0'); }

// Puts text into field f of *record (kFactorRecordLength bytes): left-aligned,
// blank-padded to the width or cut to it.
void PutFactorField(std::string* record, StoredField f, std::string_view text);

// Field k (1..30) of a record, blanks included.
inline std::string_view FactorFieldText(std::string_view record, int k) {
  return FieldBytes(record, FactorSlotOf(k).field);
}

}  // namespace orvan

#endif  // ORVAN_CATEGORY_FACTOR_RECORD_H_
