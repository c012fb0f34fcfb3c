#include "history/expanded_run_assembler.h"

#include <algorithm>
#include <cstring>

#include "records/offsets.h"

namespace orvan {

namespace {

// A byte range of a source record copied into the expanded record.
struct Copy {
  StoredField to;
  int32_t from;
};

// From the run's RaceRunnerRecord: the run head, the horse name, the runner
// block in five spans, the result block, the time gap and the line end.
constexpr Copy kFromRun[] = {
    {ex::kRunHead, 0},
    {ex::kHorseName, se::kHorseName.offset},
    {{ex::kHorseSymbolCode.offset, 6}, se::kHorseSymbolCode.offset},  // to the coat colour
    {{ex::kAffiliationCode.offset, 6}, se::kAffiliationCode.offset},  // and the trainer code
    {ex::kOwnerCode, se::kOwnerCode.offset},
    {ex::kSilks, se::kSilks.offset},
    {{ex::kWeightCarried.offset, 13}, se::kWeightCarried.offset},  // to the jockey code
    {ex::kResultBlock, se::kResultBlock.offset},
    {ex::kTimeGap, se::kTimeDifference.offset},
    {ex::kCrLf, se::kCrLf.offset},
};
static_assert(se::kCoatColourCode.end() == 82 && ex::kCoatColourCode.end() == 533);
static_assert(se::kTrainerCode.end() == 90 && ex::kTrainerCode.end() == ex::kOwnerCode.offset);
static_assert(se::kJockeyCode.end() == 301 && ex::kJockeyCode.end() == ex::kJockeyBlock.offset);
static_assert(se::kTimeDifference.width == ex::kTimeGap.width);

// From the race's RaceDetailRecord.
constexpr Copy kFromRace[] = {
    {ex::kWeekdayCode, ra::kWeekdayCode.offset},
    {ex::kRaceConditions, ra::kRaceConditions.offset},
    {ex::kRaceBlock, ra::kRaceBlock.offset},
};
static_assert(ra::kRaceConditions.width == ex::kRaceConditions.width &&
              ra::kRaceBlock.width == ex::kRaceBlock.width);

// From the jockey's JockeyMasterRecord.
constexpr Copy kFromJockey[] = {
    {ex::kJockeyBirthDate, ks::kBirthDate.offset},
    {ex::kJockeySex, ks::kSex.offset},
    {ex::kJockeyInvitationRegion, ks::kInvitationRegion.offset},
    {ex::kRidingQualification, ks::kRidingQualificationCode.offset},
};

void CopyAll(std::span<const Copy> copies, std::string_view source, char* record) {
  for (const Copy& c : copies) PutField(record, c.to, FieldBytes(source, {c.from, c.to.width}));
}

}  // namespace

void PutField(char* record, StoredField f, std::string_view value) {
  const size_t n = std::min(value.size(), static_cast<size_t>(f.width));
  // An empty view may hold no pointer at all, which memcpy must not get.
  if (n > 0) std::memcpy(record + f.offset, value.data(), n);
  std::memset(record + f.offset + n, ' ', static_cast<size_t>(f.width) - n);
}

void AssembleHorsePart(const ExpandedHorseValues& horse, char* record) {
  PutField(record, ex::kFoalOrdinal, horse.foal_ordinal);
  const SaleRow& sale = horse.sale != nullptr ? *horse.sale : DefaultSaleValues();
  PutField(record, ex::kMarketCode, sale.market_code);
  PutField(record, ex::kOrganiserName, sale.organiser_name);
  PutField(record, ex::kMarketName, sale.market_name);
  PutField(record, ex::kSaleStart, sale.sale_start);
  PutField(record, ex::kSaleEnd, sale.sale_end);
  PutField(record, ex::kAgeAtSale, sale.age_at_sale);
  PutField(record, ex::kPrice, sale.price);
  PutField(record, ex::kBirthDate, horse.birth_date);
  PutField(record, ex::kInvitationRegion, horse.invitation_region);
  PutField(record, ex::kBreederCode, horse.breeder_code);
  PutField(record, ex::kBirthplace, horse.birthplace);
  for (int k = 1; k <= kAncestorSlotCount; ++k) {
    const StoredField slot = ex::AncestorSlot(k);
    if (k == ex::kUnsetSlot) {
      std::memset(record + slot.offset, 0, static_cast<size_t>(slot.width));
      continue;
    }
    const AncestorValues& a = horse.ancestors[static_cast<size_t>(k - 1)];
    PutField(record, slot.Inner(ex::kSlotBreedingNumber), a.breeding_number);
    PutField(record, slot.Inner(ex::kSlotBirthYear), a.birth_year);
    PutField(record, slot.Inner(ex::kSlotBirthplace), a.birthplace);
  }
  record[ex::kUnsetByte.offset] = '\0';
}

void AssembleRunPart(const ExpandedRunSources& run, char* record) {
  CopyAll(kFromRun, run.run, record);
  CopyAll(kFromRace, run.race, record);
  CopyAll(kFromJockey, run.jockey, record);
}

}  // namespace orvan
