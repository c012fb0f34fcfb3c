// The state of one category window: loaded when the window opens, changed
// by its steps, gone when it closes. Windows share nothing but the data
// directory.
#ifndef ORVAN_CATEGORY_CATEGORY_WINDOW_STATE_H_
#define ORVAN_CATEGORY_CATEGORY_WINDOW_STATE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "category/category_model.h"
#include "category/category_table.h"
#include "category/factor_record.h"
#include "category/female_line_table.h"
#include "common/data_dir.h"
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

  // The categories of the last categorisation run, shown in the grid;
  // emptied at the start of every run.
  CategoryTable categories;
};

inline constexpr std::string_view kHorseListPath = "C:\\ORVANPROJECT\\KETTONUM20200101.dat";
inline constexpr std::string_view kFemaleLinePath = "C:\\ORVANPROJECT\\FL20200101.dat";

// Step 1 of the load: the horse list, item by item to the end of the file.
// On failure horse_list_ok is false and the status names the file.
Status LoadHorseList(const DataDir& dir, CategoryWindowState* state);

// The load event of a category window, in its order: the horse list, the
// female-line table, the model of turf, dirt and steeplechase. It never
// refuses: a file that is missing or cannot be read whole gives a message
// (returned, for message boxes) naming the file, and what was read whole
// is kept. There is no cap on horses, mares or categories.
std::vector<std::string> LoadCategoryWindow(const DataDir& dir, CategoryWindowState* state);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CATEGORY_WINDOW_STATE_H_
