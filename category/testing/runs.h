// Test fixtures for factor calculators: expanded runs built field by field,
// a horse's file of them in memory, and the calculator context at one run.
#ifndef ORVAN_CATEGORY_TESTING_RUNS_H_
#define ORVAN_CATEGORY_TESTING_RUNS_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "category/calculator.h"
#include "history/expanded_run_record.h"
#include "records/field_table.h"

namespace orvan {
namespace testing_runs {

// One ExpandedRunRecord: blanks, then the fields set. A text must fill its
// field exactly, so a fixture cannot mean one thing and store another.
class ExRun {
 public:
  ExRun() : bytes_(kExpandedRunRecordLength, ' ') {
    bytes_.replace(static_cast<size_t>(ex::kCrLf.offset), 2, "\r\n");
  }
  ExRun& Set(StoredField f, std::string_view text) {
    EXPECT_EQ(text.size(), static_cast<size_t>(f.width)) << "field at " << f.offset;
    bytes_.replace(static_cast<size_t>(f.offset), std::min(text.size(), size_t(f.width)),
                   text.substr(0, static_cast<size_t>(f.width)));
    return *this;
  }
  // The race date "yyyymmdd".
  ExRun& Date(std::string_view yyyymmdd) {
    return Set(ex::kYear, yyyymmdd.substr(0, 4)).Set(ex::kMonthDay, yyyymmdd.substr(4, 4));
  }
  ExRun& Track(std::string_view code) { return Set(ex::kTrackCode, code); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A horse's expanded run file, runs in date order.
class Horse {
 public:
  Horse() = default;
  explicit Horse(std::initializer_list<ExRun> runs) {
    for (const ExRun& r : runs) Add(r);
  }
  Horse& Add(const ExRun& r) {
    file_ += r.bytes();
    runs_.Assign(file_);
    return *this;
  }
  // The context at run pos.
  CalcContext At(int32_t pos, MasterFiles* masters = nullptr, const DataDir* dir = nullptr) const {
    CalcContext ctx;
    ctx.runs = &runs_;
    ctx.pos = pos;
    ctx.masters = masters;
    ctx.dir = dir;
    return ctx;
  }
  const HorseRuns& runs() const { return runs_; }

 private:
  std::string file_;
  HorseRuns runs_;
};

// A statistics record of `length` bytes: blanks, the key at offset 0, the
// fields given, CR LF last.
inline std::string StatsRecord(
    size_t length, std::string_view key,
    std::initializer_list<std::pair<StoredField, std::string_view>> fields = {}) {
  std::string r(length, ' ');
  r.replace(0, key.size(), key);
  for (const auto& [f, text] : fields) {
    EXPECT_EQ(text.size(), static_cast<size_t>(f.width)) << "field at " << f.offset;
    r.replace(static_cast<size_t>(f.offset), text.size(), text);
  }
  r.replace(length - 2, 2, "\r\n");
  return r;
}

// The code of `fn` at run pos, or "<fails>" when it fails: one string, so a
// table row can expect either.
inline std::string CodeOf(Calculator fn, const CalcContext& ctx) {
  CalcResult r = fn(ctx);
  return r ? *r : std::string("<fails>");
}
inline constexpr const char* kFails = "<fails>";

}  // namespace testing_runs
}  // namespace orvan

#endif  // ORVAN_CATEGORY_TESTING_RUNS_H_
