/*
 * Gives calculators record-wise access to one horse's run file, along with the shared number
 * readings. Assign settles the record count and any padded tail once; record() then serves views,
 * through which CalcContext picks the previous run. The strict readings turn a failed vb
 * conversion into an empty optional, so a calculator can fail in turn.
 */
#include "category/calculator.h"

#include <cmath>
#include <limits>

#include "common/record_file.h"
#include "common/vb_convert.h"
#include "history/expanded_run_record.h"

namespace orvan {

void HorseRuns::Assign(std::string bytes) {
  bytes_ = std::move(bytes);
  // Rounding decides what a partial tail becomes: with 1341-byte records, 670 left-over bytes are
  // dropped, while 671 make one more record.
  count_ = static_cast<int32_t>(RecordCountOf(bytes_.size(), kExpandedRunRecordLength));
  padded_last_.clear();
  size_t whole = bytes_.size() / kExpandedRunRecordLength;
  if (static_cast<size_t>(count_) > whole) {
    padded_last_ = bytes_.substr(whole * kExpandedRunRecordLength);
    padded_last_.resize(kExpandedRunRecordLength, ' ');
  }
}

// The views may point into bytes_ or padded_last_, so they must not outlive the object or its next
// Assign.
std::string_view HorseRuns::record(int32_t j) const {
  static const std::string kBlanks(kExpandedRunRecordLength, ' ');
  if (j < 1 || j > count_) return kBlanks;
  size_t at = static_cast<size_t>(j - 1) * kExpandedRunRecordLength;
  if (at + kExpandedRunRecordLength > bytes_.size()) return padded_last_;
  return std::string_view(bytes_).substr(at, kExpandedRunRecordLength);
}

int32_t CalcContext::PreviousRun() const {
  if (pos <= 1) return 0;
  if (FieldBytes(run(pos - 1), ex::kAbnormalityCode) == "0") return pos - 1;
  return pos == 2 ? 1 : pos - 2;
}

std::optional<int32_t> LogCode(double x) {
  // Negated so that NaN, for which x > 0 is false, is refused too.
  if (!(x > 0)) return std::nullopt;
  double product = 10.0 * std::log(x);
  double quotient = product / std::log(10.0);
  double f = std::floor(quotient);
  // An infinite x gets this far and is refused here, before the cast, which would be undefined for
  // it.
  if (!(f >= std::numeric_limits<int32_t>::min() && f <= std::numeric_limits<int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<int32_t>(f);
}

std::optional<int32_t> AsInt16(std::string_view text) {
  int32_t v;
  if (vb::CInt(text, &v) != vb::ConvertResult::kOk) return std::nullopt;
  return v;
}

std::optional<int32_t> AsInt32(std::string_view text) {
  int32_t v;
  if (vb::CLng(text, &v) != vb::ConvertResult::kOk) return std::nullopt;
  return v;
}

std::optional<float> AsSingle(std::string_view text) {
  float v;
  if (vb::CSng(text, &v) != vb::ConvertResult::kOk) return std::nullopt;
  return v;
}

std::optional<double> AsDouble(std::string_view text) {
  double v;
  if (vb::CDbl(text, &v) != vb::ConvertResult::kOk) return std::nullopt;
  return v;
}

double ValueOf(std::string_view text) { return vb::Val(text); }

double Int(double x) { return std::floor(x); }

std::string NumberText(int64_t n) { return std::to_string(n); }

}  // namespace orvan
