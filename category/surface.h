// The three surfaces of the category window and what each step names by
// them: the option button, the extraction list, the factor file, the model
// files and the track codes a run must have to count.
#ifndef ORVAN_CATEGORY_SURFACE_H_
#define ORVAN_CATEGORY_SURFACE_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace orvan {

enum class Surface { kTurf = 0, kDirt = 1, kSteeplechase = 2 };
inline constexpr int kSurfaceCount = 3;

struct SurfaceDef {
  Surface surface;
  int number;                    // surface number of the extraction: 1, 2, 3
  std::string_view option;       // "Option1"
  std::string_view prefix;       // extraction lists: "SIBA" + period + "N.dat"
  std::string_view model_name;   // model and category files: "Siba"
  int32_t track_min, track_max;  // track codes that qualify (extraction, factor step)
  // Factor step.
  std::string_view factor_button;  // "Command2"
  std::string_view factor_list;    // "SIBA202001N.dat"
  std::string_view factor_file;    // "SIBAITEM202001N2024.dat"
  std::string_view factor_done;    // "芝終わり"
  int32_t time_gap_limit;          // tenths of a second: kept when below
  // Categorisation step.
  std::string_view categorise_button;  // "Command5"
};

inline constexpr std::array<SurfaceDef, kSurfaceCount> kSurfaces{{
    {Surface::kTurf, 1, "Option1", "SIBA", "Siba", 0, 22, "Command2", "SIBA202001N.dat",
     "SIBAITEM202001N2024.dat", "芝終わり", 60, "Command5"},
    {Surface::kDirt, 2, "Option2", "DIRT", "Dirt", 23, 29, "Command3", "DIRT202001N.dat",
     "DIRTITEM202001N2024.dat", "ダート終わり", 70, "Command6"},
    {Surface::kSteeplechase, 3, "Option3", "SHOG", "Shog", 51, 59, "Command4", "SHOG202001N.dat",
     "SHOGITEM202001N2024.dat", "障害終わり", 100, "Command7"},
}};

constexpr const SurfaceDef& SurfaceDefOf(Surface s) { return kSurfaces[static_cast<int>(s)]; }

}  // namespace orvan

#endif  // ORVAN_CATEGORY_SURFACE_H_
