/*
 * Loads the files a category window works from into its CategoryWindowState: the horse list, the
 * female lines, then the model of each surface. A failure becomes a message and the load goes on,
 * so a step has to check its own part of the state before using it, as ExtractionStep does with
 * horse_list_ok.
 */
#include "category/category_window_state.h"

#include "common/text_file.h"

namespace orvan {
namespace {

// Indexed by the integer value of d.surface, so the words have to follow that numbering.
constexpr std::string_view kSurfaceWords[kSurfaceCount] = {"turf", "dirt", "steeplechase"};

}  // namespace

Status LoadHorseList(const DataDir& dir, CategoryWindowState* state) {
  // Emptied first, because the loop below appends and a second load would list the horses twice.
  state->horse_list.clear();
  state->horse_list_file = dir.Path(kHorseListPath);
  TextFileReader ids;
  Status s = ids.Open(dir.fs(), state->horse_list_file);
  state->horse_list_ok = s.ok();
  while (!ids.AtEnd()) {
    std::string_view id;
    if (!ids.ReadItem(&id).ok()) break;  // blanks at the end: no item
    state->horse_list.emplace_back(id);
  }
  return s;
}

std::vector<std::string> LoadCategoryWindow(const DataDir& dir, CategoryWindowState* state) {
  std::vector<std::string> messages;

  // 1. The horse list.
  Status s = LoadHorseList(dir, state);
  if (!s.ok()) {
    messages.push_back("Horse list not read (抽出 refuses until the window is opened again): " +
                       s.ToString());
  }

  // 2. The female-line table: 78 items per mare while the file goes on.
  s = state->female_lines.Load(dir.fs(), dir.Path(kFemaleLinePath));
  if (!s.ok()) {
    messages.push_back("Female-line table not read whole (" +
                       std::to_string(state->female_lines.mare_count()) +
                       " mares kept): " + s.ToString());
  }

  // 3. The model, surface by surface.
  for (const SurfaceDef& d : kSurfaces) {
    s = state->model.LoadSurface(dir, d.surface);
    if (!s.ok()) {
      messages.push_back("Category model of " +
                         std::string(kSurfaceWords[static_cast<int>(d.surface)]) +
                         " not read (its factor step refuses): " + s.ToString());
    }
  }
  return messages;
}

}  // namespace orvan
