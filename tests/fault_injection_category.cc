#include "tests/fault_injection_category.h"

#include <filesystem>
#include <fstream>

#include "category/categorisation_step.h"
#include "category/category_table.h"
#include "category/category_window_state.h"
#include "category/extraction.h"
#include "category/factor_record.h"
#include "category/factor_step.h"
#include "category/surface.h"

namespace orvan {
namespace {

// A factor file made by hand where the road's factor step wrote none:
// codes that repeat and codes that do not, blank keys and a field of NULs.
void MakeFactorFile(Surface surface, const std::string& root) {
  const std::string path = root + "/" + std::string(SurfaceDefOf(surface).factor_file);
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) > 0 && !ec) return;
  std::string file;
  for (int r = 0; r < 40; ++r) {
    std::string record = NewFactorRecordBuffer();
    const std::string key = std::to_string(5000000 + 12345 * r);
    PutFactorField(&record, kAgariKeyField, r % 7 == 0 ? "" : key);
    PutFactorField(&record, kPaceKeyField, r % 7 == 0 ? "" : key);
    PutFactorField(&record, kSohaKeyField, key);
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      if (j != 9 || r % 5 != 0) {
        PutFactorField(&record, FactorSlotOf(j).field, std::to_string((r * j) % (j + 2)));
      }
    }
    record.replace(kFactorCrLfField.offset, 2, "\r\n");
    file += record;
  }
  std::ofstream(path, std::ios::binary) << file;
}

// A category model of no categories for each surface, where the road has
// none: the residuals then code every run alike, but the steps run.
void MakeEmptyModels(const std::string& root) {
  for (const SurfaceDef& d : kSurfaces) {
    std::string total;
    for (int k = 0; k < kFactorSlotCount; ++k) total += "0\r\n";
    for (int f = 0; f < kModelFileCount; ++f) {
      std::string name = ModelFilePath(d.surface, static_cast<ModelFile>(f));
      name = name.substr(name.rfind('\\') + 1);
      const std::string path = root + "/OPTION1N/" + name;
      if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << (f ? "" : total);
    }
  }
}

// A factor step in a new window whose model loaded (outside the count); the
// extraction list of its surface made by 抽出 where the road has none.
FaultCase Factors(const char* name, Surface surface) {
  const SurfaceDef& d = SurfaceDefOf(surface);
  return {name,
          [surface](const StepContext& c, int32_t*) {
            CategoryWindowState state;
            state.model.LoadSurface(DataDir(c.dir->root(), FileSystem::Default()), surface).ok();
            return FactorStep(c, surface, &state);
          },
          {d.factor_file, "UMAGOTOEXSETUP/"},
          [surface](const std::string& root) {
            MakeEmptyModels(root);
            const SurfaceDef& d = SurfaceDefOf(surface);
            if (std::filesystem::exists(root + "/" + std::string(d.factor_list))) return;
            DataDir dir(root, FileSystem::Default());
            CategoryWindowState state;
            LoadHorseList(dir, &state).ok();
            StepContext ctx;
            ctx.dir = &dir;
            ExtractionStep(ctx, &state, "202001", d.number);
          }};
}

// A categorisation step in a new window of its own. Its factor file is
// there, so the step must leave it as it is.
FaultCase Categorisation(const char* name, Surface surface) {
  const CategorisationFiles& f = CategorisationFilesOf(surface);
  return {name,
          [surface](const StepContext& c, int32_t*) {
            CategoryWindowState state;
            CategoryTable table;
            return CategorisationStep(c, surface, &state, &table);
          },
          {f.value_list, f.count_list, f.total_data, f.agari_data, f.pace_data, f.soha_data},
          [surface](const std::string& root) { MakeFactorFile(surface, root); }};
}

}  // namespace

std::vector<FaultCase> CategoryWindowFaultCases() {
  return {
      // 抽出 for turf in a window whose horse list loaded (outside the count).
      {"ExtractionStep",
       [](const StepContext& c, int32_t*) {
         CategoryWindowState state;
         LoadHorseList(DataDir(c.dir->root(), FileSystem::Default()), &state).ok();
         return ExtractionStep(c, &state, "202001", 1);
       },
       {"SIBA202001N.dat", "UMAGOTOEXSETUP/"},
       nullptr},
      Factors("TurfFactorStep", Surface::kTurf),
      Factors("DirtFactorStep", Surface::kDirt),
      Factors("SteeplechaseFactorStep", Surface::kSteeplechase),
      Categorisation("TurfCategorisationStep", Surface::kTurf),
      Categorisation("DirtCategorisationStep", Surface::kDirt),
      Categorisation("SteeplechaseCategorisationStep", Surface::kSteeplechase),
  };
}

}  // namespace orvan
