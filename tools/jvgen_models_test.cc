/*
 * Builds a small data directory in a temporary folder, has WriteCategoryModel write its files
 * there, and checks them from two sides. The first test loads the result through CategoryModel and
 * then replays the same runs through the live calculators, so the writer's codes are compared with
 * codes worked out independently. The second compares the raw bytes of a one-thread and a
 * four-thread run. Both rest on the runs that SetUp writes to disk and keeps in runs_.
 */
#include "tools/jvgen_models.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "category/calculator_testing.h"
#include "category/category_model.h"
#include "category/master_files.h"
#include "category/speed_keys.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

// Twelve horses of six runs each, turf and dirt, times and weights that
// differ from run to run, and runs no factor step codes (2019, course 12).
class CategoryModelWriterTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* f : {"OPTION1N", "UMAGOTOEXSETUP"}) std::filesystem::create_directory(P(f));
    std::string list;
    for (int h = 0; h < 12; ++h) {
      const std::string id = "20171000" + std::to_string(10 + h);
      list += "\"" + id + "\"\r\n";
      std::vector<std::string> runs;
      for (int r = 0; r < 6; ++r) {
        // i numbers the runs over all horses and drives the values. Horse 2, run 2 gives i = 14:
        // course "06" (14 % 9 = 5), run time "1353" (98 % 40 = 18), last 3f "345" and weight
        // "560". Twelve runs fall in 2019 and five more have course 12, so 55 of the 72 remain to
        // be coded.
        const int i = h * 6 + r;
        runs.push_back(TestRun({
            {ex::kYear, r == 0 ? "2019" : "2020"},
            {ex::kMonthDay, "0" + std::to_string(1 + r) + "1" + std::to_string(r)},
            {ex::kCourseCode, i % 11 == 0 ? "12" : "0" + std::to_string(1 + i % 9)},
            {ex::kTrackCode, h % 3 == 0 ? "24" : "11"},
            {ex::kRunTime, "1" + std::to_string(335 + (i * 7) % 40)},
            {ex::kLast3fTime, std::to_string(335 + (i * 5) % 30)},
            {ex::kWeightCarried, std::to_string(540 + 10 * (i % 4))},
            {ex::kAbnormalityCode, i % 13 == 0 ? "1" : "0"},
        }));
      }
      runs_.push_back(runs);
      Put("UMAGOTOEXSETUP/" + id + "EX.dat", JoinRuns(runs));
    }
    Put("KETTONUM20200101.dat", list);
  }

  std::vector<std::vector<std::string>> runs_;
  DataDir dir_data_{dir_, FileSystem::Default()};
};

TEST_F(CategoryModelWriterTest, TheWindowOpensOnItAndTheResidualsVary) {
  CategoryModelSummary summary;
  ASSERT_TRUE(WriteCategoryModel(dir_data_, 1, &summary).ok());
  EXPECT_GT(summary.runs[0], 0);
  EXPECT_GT(summary.runs[1], 0);
  // Only track codes "24" and "11" are written, so steeplechase has nothing to code.
  EXPECT_EQ(summary.runs[2], 0);
  CategoryModel model;
  for (const SurfaceDef& d : kSurfaces) {
    SCOPED_TRACE(d.model_name);
    ASSERT_TRUE(model.LoadSurface(dir_data_, d.surface).ok());
    // Every value is a whole field of its slot; the weights of a record
    // whose codes all lie in the model add up to a speed.
    int slots_with_rows = 0;
    // The comparison adds 0 or 1. This count is the divisor within each weight, so multiplying by
    // it below gives back a speed.
    for (int k = 1; k <= kFactorSlotCount; ++k) slots_with_rows += model.count(d.surface, k) > 0;
    for (int k = 1; k <= kFactorSlotCount; ++k) {
      for (int32_t j = 1; j <= model.count(d.surface, k); ++j) {
        ASSERT_EQ(model.value(d.surface, k, j).size(),
                  static_cast<size_t>(FactorSlotOf(k).field.width))
            << k << " " << j;
        const float w = model.weight(d.surface, ModelTarget::kPace, k, j);
        EXPECT_TRUE(w * slots_with_rows > 30 && w * slots_with_rows < 90) << k << " " << j;
      }
    }
    EXPECT_EQ(model.count(d.surface, 17), 16);
    // Rows count from 1, and the blank padding sorts before digits, so "1   " comes ahead of "10
    // ". That makes "10" row 3 and "15" row 8.
    EXPECT_EQ(model.CategoryRowOf(d.surface, 17, "15  "), 8);  // byte order: 0 1 10 .. 15 2
    EXPECT_EQ(model.count(d.surface, 29), 16);
  }

  // A factor step's buffer over the runs: every live code of a coded run is
  // a category of its slot, and the residuals take more than one value.
  std::set<std::string> pace, agari;
  std::string buffer = NewFactorRecordBuffer();
  MasterFiles masters(&dir_data_);
  for (const auto& horse : runs_) {
    HorseRuns runs(JoinRuns(horse));
    for (int32_t pos = 1; pos <= runs.count(); ++pos) {
      const std::string_view run = runs.record(pos);
      // The runs left out of the model are skipped here too, but pos still counts them, since it
      // indexes the horse's full list.
      if (FieldBytes(run, ex::kYear) == "2019" || FieldBytes(run, ex::kCourseCode) == "12")
        continue;
      const Surface s = FieldBytes(run, ex::kTrackCode) == "24" ? Surface::kDirt : Surface::kTurf;
      CalcContext ctx;
      ctx.runs = &runs;
      ctx.pos = pos;
      ctx.model = &model;
      ctx.masters = &masters;
      // The three speed keys go into the buffer before the slot loop, so they are in place when
      // the first calculator runs.
      PutFactorField(&buffer, kAgariKeyField, *AgariKey(run));
      PutFactorField(&buffer, kPaceKeyField, *PaceKey(run));
      PutFactorField(&buffer, kSohaKeyField, *SohaKey(run));
      for (int k = 1; k <= kFactorSlotCount; ++k) {
        const CalculatorInfo* c = LiveCalculator(k);
        if (c == nullptr) continue;
        ctx.factor_buffer = buffer;
        const CalcResult code = c->fn(ctx);
        // A slot without a code is written as well, because the buffer is carried from run to run
        // and would otherwise keep the previous run's code.
        PutFactorField(&buffer, FactorSlotOf(k).field, code ? *code : "");
        if (k == 17 && code) pace.insert(*code);
        if (k == 29 && code) agari.insert(*code);
        // The residual slots are left out: their categories are the fixed codes, so the blank left
        // by a missing code need not have a row.
        if (k != 17 && k != 29) {
          EXPECT_GT(model.CategoryRowOf(s, k, FactorFieldText(buffer, k)), 0) << "slot " << k;
        }
      }
    }
  }
  EXPECT_GE(pace.size(), 3u);
  EXPECT_GE(agari.size(), 3u);
}

TEST_F(CategoryModelWriterTest, TheSameBytesOnAnyNumberOfThreads) {
  CategoryModelSummary summary;
  auto files = [&] {
    std::vector<std::string> bytes;
    for (const SurfaceDef& d : kSurfaces) {
      for (int f = 0; f < kModelFileCount; ++f) {
        std::string b;
        EXPECT_TRUE(
            FileSystem::Default()
                ->ReadFile(dir_data_.Path(ModelFilePath(d.surface, static_cast<ModelFile>(f))), &b)
                .ok());
        bytes.push_back(b);
      }
    }
    return bytes;
  };
  ASSERT_TRUE(WriteCategoryModel(dir_data_, 1, &summary).ok());
  const auto one = files();
  // The second call writes over the files of the first, which is why their bytes are read into one
  // beforehand.
  ASSERT_TRUE(WriteCategoryModel(dir_data_, 4, &summary).ok());
  EXPECT_EQ(files(), one);
  // Without the horse list there is no model to make.
  std::filesystem::remove(P("KETTONUM20200101.dat"));
  EXPECT_TRUE(WriteCategoryModel(dir_data_, 1, &summary).IsNotFound());
}

}  // namespace
}  // namespace orvan
