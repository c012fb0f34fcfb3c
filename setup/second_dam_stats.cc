/*
 * Ties the shared family step to second dams through one settings table, which the step function
 * passes on unchanged.
 */
#include "setup/second_dam_stats.h"

#include "records/offsets.h"

namespace orvan {

static_assert(sk::kSecondDamBreedingNumber.width <= kMaxFamilyNumberLength);

// The list uses the dam list's file name, so a dam list written as well would collide with it.
const FamilySettings kSecondDamFamilies = {
    sk::kSecondDamBreedingNumber,
    um::kSecondDamBreedingNumber,
    /*writes_dam_list=*/false,
    "C:\\ORVANPROJECT\\HAHAHANNUM20200101.dat",
    "C:\\ORVANPROJECT\\HAHA\\",
    "C:\\ORVANPROJECT\\HAHAN\\",
    "C:\\ORVANPROJECT\\OPTION1N\\HAHAUMA.dat",
    kSecondDamKeyLength,
};

StepResult SecondDamStatsStep(const StepContext& ctx, int32_t* record_count) {
  return FamilyStatsStep(ctx, kSecondDamFamilies, record_count);
}

}  // namespace orvan
