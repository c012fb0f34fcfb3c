/*
 * Writes ids as quoted lines and reads them back into a vector, stopping at the first failure.
 */
#include "common/id_list.h"

namespace orvan {

void WriteIdListLine(TextFileWriter* file, std::string_view id) { file->WriteLine({id}); }

Status ReadIdList(FileSystem* fs, const std::string& path, std::vector<std::string>* ids) {
  // Cleared before the open, so even a failed open leaves no earlier ids.
  ids->clear();
  TextFileReader reader;
  Status s = reader.Open(fs, path);
  if (!s.ok()) return s;
  while (!reader.AtEnd()) {
    std::string_view id;
    s = reader.ReadItem(&id);
    if (!s.ok()) return s;
    ids->emplace_back(id);
  }
  return Status::OK();
}

}  // namespace orvan
