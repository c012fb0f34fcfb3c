// RecordHeader and RaceKey: the two groups that records share.
//
// Every raw record begins with an 11-byte header: record type id (2), data
// category (1), make date (8, yyyymmdd). Race and runner records carry the
// 16-byte race key at offset 11: year (4), month and day (4), course code
// (2), meeting (2), day of the meeting (2), race number (2). Both are views
// into the record bytes; a short record gives shorter or empty views.
#ifndef ORVAN_RECORDS_RECORD_HEADER_H_
#define ORVAN_RECORDS_RECORD_HEADER_H_

#include <string_view>

#include "records/field_table.h"

namespace orvan {

inline constexpr int32_t kRecordHeaderLength = 11;
inline constexpr int32_t kRaceKeyOffset = 11;
inline constexpr int32_t kRaceKeyLength = 16;

// Stored ranges of the header, the same in every record type.
namespace header {
inline constexpr StoredField kRecordTypeId{0, 2};
inline constexpr StoredField kDataCategory{2, 1};
inline constexpr StoredField kMakeDate{3, 8};
inline constexpr StoredField kMakeYear{3, 4};
inline constexpr StoredField kMakeMonth{7, 2};
inline constexpr StoredField kMakeDay{9, 2};
}  // namespace header

// Stored ranges of the race key in RA and SE records.
namespace race_key {
inline constexpr StoredField kWhole{kRaceKeyOffset, kRaceKeyLength};
inline constexpr StoredField kYear{11, 4};
inline constexpr StoredField kMonthDay{15, 4};
inline constexpr StoredField kCourseCode{19, 2};
inline constexpr StoredField kMeeting{21, 2};
inline constexpr StoredField kDay{23, 2};
inline constexpr StoredField kRaceNumber{25, 2};
}  // namespace race_key

struct RecordHeader {
  std::string_view record_type_id;
  std::string_view data_category;
  std::string_view make_date;  // yyyymmdd

  static constexpr RecordHeader Of(std::string_view record) {
    return RecordHeader{FieldBytes(record, header::kRecordTypeId),
                        FieldBytes(record, header::kDataCategory),
                        FieldBytes(record, header::kMakeDate)};
  }
};

struct RaceKey {
  std::string_view year;
  std::string_view month_day;
  std::string_view course_code;
  std::string_view meeting;
  std::string_view day;
  std::string_view race_number;

  static constexpr RaceKey Of(std::string_view record) {
    return RaceKey{
        FieldBytes(record, race_key::kYear),       FieldBytes(record, race_key::kMonthDay),
        FieldBytes(record, race_key::kCourseCode), FieldBytes(record, race_key::kMeeting),
        FieldBytes(record, race_key::kDay),        FieldBytes(record, race_key::kRaceNumber)};
  }
};

}  // namespace orvan

#endif  // ORVAN_RECORDS_RECORD_HEADER_H_
