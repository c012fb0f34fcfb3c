#include "category/jockey_history.h"

#include <string>

namespace orvan {
namespace {

// The folder as the system writes it, doubled separator and all.
constexpr std::string_view kJockeyFolder = "C:\\ORVANPROJECT\\\\KISHUGOTOSETUP\\";

}  // namespace

Status JockeyHistory::Load(const DataDir& dir, std::string_view jockey_code) {
  view_ = RecordFileView();
  std::string path;
  if (!dir.IdPath(kJockeyFolder, jockey_code, ".dat", &path).ok()) return Status::OK();
  Status s = view_.Load(dir.fs(), path, kJockeyRideLength, RecordFileView::Missing::kNotFound);
  if (s.ok()) return s;
  view_ = RecordFileView();
  return s.IsNotFound() ? Status::OK() : s;
}

}  // namespace orvan
