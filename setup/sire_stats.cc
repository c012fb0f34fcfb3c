/*
 * Runs the shared family step with the settings for sires, which also switch on the dam list.
 */
#include "setup/sire_stats.h"

#include "records/offsets.h"

namespace orvan {

// The dam number is checked too, because this step lists dams as well as sires.
static_assert(sk::kSireBreedingNumber.width <= kMaxFamilyNumberLength &&
              sk::kDamBreedingNumber.width <= kMaxFamilyNumberLength);

const FamilySettings kSireFamilies = {
    sk::kSireBreedingNumber,
    um::kSireBreedingNumber,
    /*writes_dam_list=*/true,
    "C:\\ORVANPROJECT\\TITIHANNUM20200101.dat",
    "C:\\ORVANPROJECT\\SHUBOBA\\",
    "C:\\ORVANPROJECT\\SHUBOBAN\\",
    "C:\\ORVANPROJECT\\OPTION1N\\STALLION.dat",
    kStallionKeyLength,
};

StepResult SireStatsStep(const StepContext& ctx, int32_t* record_count) {
  return FamilyStatsStep(ctx, kSireFamilies, record_count);
}

}  // namespace orvan
