#include "category/residuals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "category/calculator_testing.h"
#include "category/category_model.h"
#include "category/factor_record.h"

namespace orvan {
namespace {

const std::array<std::string, kModelFileCount> kNames = {"total", "categories", "agari", "pace",
                                                         "soha"};

// A model whose only category is the value v of slot k on each surface,
// with the given Agari and Pace weights (turf, dirt, steeplechase).
struct SurfaceWeights {
  std::string agari, pace;
};
CategoryModel ModelOf(int k, const std::string& v, const std::array<SurfaceWeights, 3>& w,
                      bool steeplechase_loaded = true) {
  CategoryModel m;
  for (int s = 0; s < kSurfaceCount; ++s) {
    std::array<std::string, kModelFileCount> f;
    for (int slot = 1; slot <= kFactorSlotCount; ++slot) f[0] += slot == k ? "1\r\n" : "0\r\n";
    f[1] = "\"" + v + "\"\r\n";
    f[2] = w[s].agari + "\r\n";
    f[3] = w[s].pace + "\r\n";
    f[4] = "0\r\n";
    if (s == 2 && !steeplechase_loaded) f[4].clear();
    m.ParseSurface(static_cast<Surface>(s), f, kNames);
  }
  return m;
}

// The buffer as the factor step has filled it up to the residual: each
// field holds "v" with its blanks.
std::string Buffer(int k, const std::string& v) {
  std::string b = NewFactorRecordBuffer();
  PutFactorField(&b, FactorSlotOf(k).field, v);
  return b;
}

// A turf run of 1600 m in 1:34.5, final section 34.5 s: PaceKey 6000000
// (h 60), AgariKey 6260869 (h 62). A slow one: PaceKey 0400000 (h 4).
const std::string kRun = TestRun();
const std::string kSlowRun =
    TestRun({{ex::kDistance, "0700"}, {ex::kRunTime, "2000"}, {ex::kLast3fTime, "300"}});

TEST(ResidualsTest, PreviousRunAgainstTheModel) {
  const std::string v = "X";
  const std::string field17 = "X   ";  // "X" as the whole 4-character field
  struct Case {
    const char* why;
    std::vector<std::string> runs;
    int32_t pos;
    Calculator fn;
    std::array<SurfaceWeights, 3> weights;
    std::string code;  // kFails when the calculator fails
  };
  const std::string kFails = "<fails>";
  auto turf = [](std::string agari, std::string pace) {
    return std::array<SurfaceWeights, 3>{{{agari, pace}, {"0", "0"}, {"0", "0"}}};
  };
  const Case kCases[] = {
      {"first run", {kRun}, 1, PaceResidual, turf("0", "55.7"), "10"},
      {"sum 55.7: p 55, d = 60 - 55 + 10", {kRun, kRun}, 2, PaceResidual, turf("0", "55.7"), "15"},
      {"sum 54.9: d 16 gives 10", {kRun, kRun}, 2, PaceResidual, turf("0", "54.9"), "10"},
      {"sum -0.5 rounds down to -1: d = 4 + 1 + 10",
       {kSlowRun, kRun},
       2,
       PaceResidual,
       turf("0", "-0.5"),
       "15"},
      {"sum 40000: p beyond 16 bits", {kRun, kRun}, 2, PaceResidual, turf("0", "40000"), kFails},
      {"sum -32768: d beyond 16 bits", {kRun, kRun}, 2, PaceResidual, turf("0", "-32768"), kFails},
      {"sum 32767.9: p 32767, d negative",
       {kRun, kRun},
       2,
       PaceResidual,
       turf("0", "32767.9"),
       "10"},
      {"AgariKey 62: sum 57.2 gives 15", {kRun, kRun}, 2, AgariResidual, turf("57.2", "0"), "15"},
      {"AgariKey 62: sum 55.7 gives 10", {kRun, kRun}, 2, AgariResidual, turf("55.7", "0"), "10"},
      {"previous run on track 25: the dirt model",
       {TestRun({{ex::kTrackCode, "25"}}), kRun},
       2,
       PaceResidual,
       {{{"0", "0"}, {"0", "55.7"}, {"0", "0"}}},
       "15"},
      {"previous run on track 50: the steeplechase model, AgariKey 55 (7200 / 130)",
       {TestRun({{ex::kTrackCode, "50"}, {ex::kLast3fTime, "130"}}), kRun},
       2,
       AgariResidual,
       {{{"0", "0"}, {"0", "0"}, {"52.5", "0"}}},
       "13"},
      {"previous track code no number",
       {TestRun({{ex::kTrackCode, "1X"}}), kRun},
       2,
       PaceResidual,
       turf("0", "55.7"),
       kFails},
      {"previous run without a final-section time: a blank key",
       {TestRun({{ex::kLast3fTime, "   "}}), kRun},
       2,
       PaceResidual,
       turf("0", "55.7"),
       kFails},
      {"abnormal run 2 at pos 3: the previous run is run 1",
       {kSlowRun, TestRun({{ex::kAbnormalityCode, "1"}}), kRun},
       3,
       PaceResidual,
       turf("0", "0"),
       "14"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const CategoryModel model = ModelOf(17, field17, c.weights);
    const std::string buffer = Buffer(17, v);
    HorseRuns horse(JoinRuns(c.runs));
    CalcContext ctx;
    ctx.runs = &horse;
    ctx.pos = c.pos;
    ctx.model = &model;
    ctx.factor_buffer = buffer;
    CalcResult r = c.fn(ctx);
    EXPECT_EQ(r ? *r : kFails, c.code);
  }
}

// The codes summed are the buffer's as it stands, any slot; a code not in
// the model adds nothing; a model surface that did not load fails.
TEST(ResidualsTest, TheBufferAsItStandsAndAModelThatDidNotLoad) {
  const CategoryModel model = ModelOf(30, "0012", {{{"0", "55.7"}, {"0", "0"}, {"51", "51"}}},
                                      /*steeplechase_loaded=*/false);
  HorseRuns horse(JoinRuns({kRun, kRun}));
  CalcContext ctx;
  ctx.runs = &horse;
  ctx.pos = 2;
  ctx.model = &model;
  const std::string in_model = Buffer(30, "0012");
  ctx.factor_buffer = in_model;
  EXPECT_EQ(PaceResidual(ctx), "15");
  const std::string not_in_model = Buffer(30, "012");
  ctx.factor_buffer = not_in_model;
  EXPECT_EQ(PaceResidual(ctx), "10");  // sum 0: d = 70
  HorseRuns slow(JoinRuns({kSlowRun, kRun}));
  ctx.runs = &slow;
  EXPECT_EQ(PaceResidual(ctx), "14");  // sum 0: d = 4 + 10

  HorseRuns jump(JoinRuns({TestRun({{ex::kTrackCode, "51"}}), kRun}));
  ctx.runs = &jump;
  ctx.factor_buffer = in_model;
  EXPECT_FALSE(model.loaded(Surface::kSteeplechase));
  EXPECT_EQ(PaceResidual(ctx), std::nullopt);
  ctx.model = nullptr;
  ctx.runs = &horse;
  EXPECT_EQ(PaceResidual(ctx), std::nullopt);
}

TEST(ResidualsTest, RegisteredLiveForSlots17And29) {
  ASSERT_NE(LiveCalculator(17), nullptr);
  EXPECT_EQ(LiveCalculator(17)->fn, PaceResidual);
  ASSERT_NE(LiveCalculator(29), nullptr);
  EXPECT_EQ(LiveCalculator(29)->fn, AgariResidual);
}

}  // namespace
}  // namespace orvan
