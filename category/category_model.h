// CategoryModel: the fitted category values and weights per surface, read
// from OPTION1N\ (tag 201401N2018) when a category window opens.
//
// (The loader, the row lookup and the predictions come with the window's
// load event; this is the part the factor steps rely on.)
#ifndef ORVAN_CATEGORY_CATEGORY_MODEL_H_
#define ORVAN_CATEGORY_CATEGORY_MODEL_H_

#include <array>
#include <string>

#include "category/surface.h"

namespace orvan {

class CategoryModel {
 public:
  // Whether the surface's five files were read whole when the window opened.
  bool loaded(Surface s) const { return loaded_[static_cast<int>(s)]; }
  // The host path of the first model file of the surface that could not be
  // read whole (empty when loaded).
  const std::string& failed_file(Surface s) const { return failed_file_[static_cast<int>(s)]; }

 private:
  std::array<bool, kSurfaceCount> loaded_{};
  std::array<std::string, kSurfaceCount> failed_file_;
};

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CATEGORY_MODEL_H_
