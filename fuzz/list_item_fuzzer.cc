// Fuzz target of the expanded-history window's list items: the text of a
// clicked item of List1 (ListItemId), and the path it names
// (DataDir::IdPath in UMAGOTOEXSETUP\).
//
// Checked: an item is taken exactly when it is longer than "EX.dat" and ends
// with it, and its id is the item without that ending; a refusal leaves no
// id. A taken id gives a path only when it is a safe file name, and that
// path is the folder's, one '/', then the item itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/data_dir.h"
#include "common/file_system.h"
#include "fuzz/fuzz_check.h"
#include "history/run_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  const std::string_view item = FuzzInput(data, size);
  constexpr std::string_view kSuffix = "EX.dat";
  std::string id = "stale";
  const bool taken = ListItemId(item, &id);
  FUZZ_CHECK(taken == (item.size() > kSuffix.size() && item.ends_with(kSuffix)));
  if (!taken) {
    FUZZ_CHECK(id.empty());
    return 0;
  }
  FUZZ_CHECK(id + std::string(kSuffix) == item);
  const DataDir dir("/fuzz/root", FileSystem::Default());
  std::string path = "stale";
  const Status s = dir.IdPath("C:\\ORVANPROJECT\\\\UMAGOTOEXSETUP\\", id, kSuffix, &path);
  FUZZ_CHECK(s.ok() == IsSafeId(id));
  if (s.ok()) {
    FUZZ_CHECK(path == "/fuzz/root/UMAGOTOEXSETUP/" + std::string(item));
  } else {
    FUZZ_CHECK(path.empty());
  }
  return 0;
}
