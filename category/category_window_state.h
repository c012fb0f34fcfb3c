// The state of one category window: loaded when the window opens, changed
// by its steps, gone when it closes. Windows share nothing but the data
// directory.
#ifndef ORVAN_CATEGORY_CATEGORY_WINDOW_STATE_H_
#define ORVAN_CATEGORY_CATEGORY_WINDOW_STATE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "category/category_model.h"
#include "category/factor_record.h"
#include "category/female_line_table.h"
#include "history/expanded_run_record.h"

namespace orvan {

struct CategoryWindowState {
  // Horse list: KETTONUM20200101.dat in line order. horse_list_ok is false
  // while the list could not be read whole; horse_list_file names it then.
  std::vector<std::string> horse_list;
  bool horse_list_ok = false;
  std::string horse_list_file;

  FemaleLineTable female_lines;
  CategoryModel model;

  // Surface number of the last extraction (0 in a new window).
  int surface_number = 0;

  // The factor-step list, filled by each factor step from its extraction list.
  std::vector<std::string> factor_list;

  // The expanded-run buffer and the FactorRecord buffer: NUL characters in a
  // new window, then what the window's steps last put there. The
  // FactorRecord buffer is never cleared between records, horses or steps.
  std::string expanded_buffer = std::string(kExpandedRunRecordLength, '\0');
  std::string factor_buffer = NewFactorRecordBuffer();

  int32_t record_counter = 0;  // N
  int32_t pos = 0;             // current position
  int32_t run_count = 0;       // n

  // Working state of the category lookups: slot k, the value looked up and
  // the row of thirty category indices (index 1..30).
  int factor_slot = 0;
  std::string lookup_value;
  std::array<int32_t, kFactorSlotCount + 1> category_row{};
};

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CATEGORY_WINDOW_STATE_H_
