// Test runs for the calculators and the factor steps: expanded run records
// made from one plain run and the few fields a case changes.
#ifndef ORVAN_CATEGORY_CALCULATOR_TESTING_H_
#define ORVAN_CATEGORY_CALCULATOR_TESTING_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "category/calculator.h"
#include "history/expanded_run_record.h"

namespace orvan {

struct RunField {
  StoredField field;
  std::string_view text;
};

inline constexpr StoredField kTestSireNumber =
    ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber);

// A turf run of 5 January 2020 at course 05 that every factor step keeps,
// with the given fields set over it (each text cut or blank-padded to its
// field).
inline void SetRunField(std::string* run, StoredField f, std::string_view text) {
  std::string t(text.substr(0, static_cast<size_t>(f.width)));
  t.resize(static_cast<size_t>(f.width), ' ');
  run->replace(static_cast<size_t>(f.offset), t.size(), t);
}

inline std::string TestRun(std::initializer_list<RunField> fields = {}) {
  std::string r(kExpandedRunRecordLength, ' ');
  const RunField kBase[] = {
      {ex::kRunHead.Inner({0, 2}), "SE"},
      {ex::kDataCategory, "7"},
      {ex::kYear, "2020"},
      {ex::kMonthDay, "0105"},
      {ex::kCourseCode, "05"},
      {ex::kMeeting, "01"},
      {ex::kDayOfMeeting, "02"},
      {ex::kRaceNumber, "11"},
      {ex::kBracketNumber, "3"},
      {ex::kHorseNumber, "05"},
      {ex::kPedigreeNumber, "2017100001"},
      {ex::kWeekdayCode, "1"},
      {ex::kBirthDate, "20170301"},
      {kTestSireNumber, "1234567890"},
      {ex::kHorseSymbolCode, "00"},
      {ex::kSexCode, "1"},
      {ex::kTrainerCode, "05678"},
      {ex::kWeightCarried, "550"},
      {ex::kJockeyCode, "01234"},
      {ex::kJockeyBirthDate, "19950101"},
      {ex::kApprenticeCode, "0"},
      {ex::kBodyWeight, "480"},
      {ex::kAbnormalityCode, "0"},
      {ex::kArrivalOrder, "03"},
      {ex::kRunTime, "1345"},
      {ex::kMarginCode, "A  "},
      {ex::kWinOdds, "0045"},
      {ex::kPrizeMoney, "00000000"},
      {ex::kLast3fTime, "345"},
      {ex::kTimeGap, "+005"},
      {ex::kGradeCode, "E"},
      {ex::kRaceSymbolCode, "A01"},
      {ex::kYoungestAgeCondition, "701"},
      {ex::kDistance, "1600"},
      {ex::kTrackCode, "11"},
      {ex::kCourseCategory, "A "},
      {ex::kRegisteredRunners, "16"},
      {ex::kTurfGoing, "1"},
      {ex::kDirtGoing, "1"},
      {ex::kCrLf, "\r\n"},
  };
  for (const RunField& f : kBase) SetRunField(&r, f.field, f.text);
  for (const RunField& f : fields) SetRunField(&r, f.field, f.text);
  return r;
}
inline std::string TestRun(const std::vector<RunField>& fields) {
  std::string r = TestRun();
  for (const RunField& f : fields) SetRunField(&r, f.field, f.text);
  return r;
}

inline std::string JoinRuns(const std::vector<std::string>& runs) {
  std::string bytes;
  for (const std::string& r : runs) bytes += r;
  return bytes;
}

// fn on the horse whose runs these are, at pos.
inline CalcResult Calc(Calculator fn, const std::vector<std::string>& runs, int32_t pos,
                       MasterFiles* masters = nullptr) {
  HorseRuns horse(JoinRuns(runs));
  CalcContext ctx;
  ctx.runs = &horse;
  ctx.pos = pos;
  ctx.masters = masters;
  return fn(ctx);
}

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CALCULATOR_TESTING_H_
