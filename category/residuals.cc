/*
 * Both residual calculators share one routine that differs only in the model weights and the speed
 * key it picks; it needs a loaded model and a filled factor buffer once there is a previous run.
 */
#include "category/residuals.h"

#include <cmath>

#include "category/calc_support.h"
#include "category/category_model.h"
#include "category/speed_keys.h"

namespace orvan {
namespace {

constexpr int32_t kInt16Min = -32768, kInt16Max = 32767;

CalcResult Residual(const CalcContext& ctx, ModelTarget target) {
  const int32_t prev = ctx.PreviousRun();
  if (prev == 0) return "10";
  const std::string_view run = ctx.run(prev);
  const std::optional<int32_t> track = TrackNumber(run);
  if (!track || ctx.model == nullptr) return std::nullopt;
  const Surface s = ModelSurfaceOf(*track);
  if (!ctx.model->loaded(s)) return std::nullopt;
  const float sum = ctx.model->Prediction(s, target, ctx.model->CategoryRows(s, ctx.factor_buffer));
  const float p = std::floor(sum);
  // Written as a negated range test so that a NaN sum fails as well. It must precede the cast
  // below, since converting an out-of-range float to an integer is undefined.
  if (!(p >= kInt16Min && p <= kInt16Max)) return std::nullopt;
  const CalcResult key = target == ModelTarget::kPace ? PaceKey(run) : AgariKey(run);
  if (!key) return std::nullopt;
  const std::optional<int32_t> h = AsInt16(std::string_view(*key).substr(0, 2));
  if (!h) return std::nullopt;
  const int32_t d = *h - static_cast<int32_t>(p) + 10;
  // The subtraction runs in 32 bits, so it cannot overflow before this check: 60 + 32768 + 10 =
  // 32838 fails here.
  if (d < kInt16Min || d > kInt16Max) return std::nullopt;
  return d >= 0 && d <= 15 ? NumberText(d) : std::string("10");
}

constexpr CalculatorInfo kResiduals[] = {
    {17, "PaceResidual", true, PaceResidual},
    {29, "AgariResidual", true, AgariResidual},
};

}  // namespace

CalcResult PaceResidual(const CalcContext& ctx) { return Residual(ctx, ModelTarget::kPace); }
CalcResult AgariResidual(const CalcContext& ctx) { return Residual(ctx, ModelTarget::kAgari); }

std::span<const CalculatorInfo> ResidualCalculators() { return kResiduals; }

}  // namespace orvan
