// Alternative codings of factor 1 ("(1)年場回日ト") and factor 2
// ("(2)頭数馬番"), kept for refits of the model; no step calls them.
//
// All nine read the current run alone. Slot 1 codes the date and the
// meeting: the month and meeting, the meeting alone, year, month and
// meeting (with four meetings moved to the month they belong to), or the
// race number and day of meeting. Slot 2 codes the course, day and post:
// a bracket band or class, the distance, or a period digit that marks the
// course layouts in use on the race date.
#ifndef ORVAN_CATEGORY_ALT_SLOTS_01_02_H_
#define ORVAN_CATEGORY_ALT_SLOTS_01_02_H_

#include "category/calculator.h"

namespace orvan {

CalcResult Factor01MonthMeeting(const CalcContext& ctx);
CalcResult Factor01MeetingYearMonth(const CalcContext& ctx);
CalcResult Factor01YearMonthMeeting(const CalcContext& ctx);
CalcResult Factor01RaceNumberDay(const CalcContext& ctx);
CalcResult Factor01RaceNumberDay2(const CalcContext& ctx);
CalcResult Factor02CourseDayBracketBand(const CalcContext& ctx);
CalcResult Factor02CourseDayDistance(const CalcContext& ctx);
CalcResult Factor02CoursePeriodHorseNumber(const CalcContext& ctx);
CalcResult Factor02CoursePeriodDistance(const CalcContext& ctx);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOTS_01_02_H_
