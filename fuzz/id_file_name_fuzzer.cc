// Fuzz target of the id-to-file-name helper (IsSafeId, IdFileName,
// DataDir::IdPath) and of the path mapping under it (DataDir::Path).
//
// Input: byte 0 picks the data-directory root, bytes 1 and 2 the lengths of
// the id and the suffix; the id, the suffix and the folder (a system path)
// follow in that order, the folder taking the rest.
//
// Checked: an id is accepted exactly when it is not empty and holds only
// ASCII letters, digits and blanks, and a name exactly when the suffix
// holds only those and dots; a refusal says why and leaves no name or path.
// An accepted name is id + suffix, not empty, holds no '/' or '\\', and is
// neither "." nor ".."; its path is the folder's mapped path, one '/', then
// the name, so its parent is exactly the folder. No mapped path leaves the
// root or holds an empty, "." or ".." part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/data_dir.h"
#include "common/file_system.h"
#include "fuzz/fuzz_check.h"

namespace orvan {
namespace {

constexpr std::string_view kRoots[] = {"/fuzz/root", "/fuzz/root/", "/fuzz/root//", "/",
                                       "relative/root"};

bool Allowed(char c, bool dot) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         (dot && c == '.');
}

bool AllAllowed(std::string_view s, bool dot) {
  for (char c : s) {
    if (!Allowed(c, dot)) return false;
  }
  return true;
}

// A mapped path: the root, then parts that are neither empty nor "." nor
// "..", joined by single '/' (a trailing '/' allowed); no backslash.
void CheckMapped(const DataDir& dir, std::string_view path) {
  const std::string& root = dir.root();
  FUZZ_CHECK(path.substr(0, root.size()) == root);
  FUZZ_CHECK(path.find('\\') == std::string_view::npos);
  std::string_view rest = path.substr(root.size());
  if (root.empty() || root.back() != '/') {
    if (rest.empty()) return;
    FUZZ_CHECK(rest.front() == '/');
    rest.remove_prefix(1);
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return;
  for (size_t i = 0;;) {
    const size_t j = rest.find('/', i);
    const std::string_view part = rest.substr(i, j == std::string_view::npos ? j : j - i);
    FUZZ_CHECK(!part.empty() && part != "." && part != "..");
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  if (size < 3) return 0;
  std::string_view x = FuzzInput(data, size);
  const std::string_view root = kRoots[static_cast<unsigned char>(x[0]) % std::size(kRoots)];
  size_t id_len = static_cast<unsigned char>(x[1]);
  size_t suffix_len = static_cast<unsigned char>(x[2]);
  x.remove_prefix(3);
  const std::string_view id = x.substr(0, id_len);
  x.remove_prefix(id.size());
  const std::string_view suffix = x.substr(0, suffix_len);
  x.remove_prefix(suffix.size());
  const std::string_view folder = x;

  const bool safe = !id.empty() && AllAllowed(id, false);
  FUZZ_CHECK(IsSafeId(id) == safe);
  const bool accepted = safe && AllAllowed(suffix, true);

  std::string name = "stale";
  const Status s = IdFileName(id, suffix, &name);
  FUZZ_CHECK(s.ok() == accepted);
  if (accepted) {
    FUZZ_CHECK(name.size() == id.size() + suffix.size() && name.starts_with(id) &&
               name.ends_with(suffix));
    FUZZ_CHECK(!name.empty() && name != "." && name != "..");
    FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos);
    FUZZ_CHECK(name.find('\0') == std::string::npos);
  } else {
    FUZZ_CHECK(name.empty() && s.code() == Status::Code::kInvalidArgument && !s.message().empty());
  }

  const DataDir dir{std::string(root), FileSystem::Default()};
  std::string folder_path = dir.Path(folder);
  CheckMapped(dir, folder_path);
  std::string path = "stale";
  const Status p = dir.IdPath(folder, id, suffix, &path);
  FUZZ_CHECK(p.ok() == accepted);
  if (!accepted) {
    FUZZ_CHECK(path.empty());
    return 0;
  }
  CheckMapped(dir, path);
  if (folder_path.empty() || folder_path.back() != '/') folder_path += '/';
  const size_t slash = path.rfind('/');
  FUZZ_CHECK(slash != std::string::npos);
  FUZZ_CHECK(path.substr(0, slash + 1) == folder_path);
  FUZZ_CHECK(path.substr(slash + 1) == name);
  return 0;
}
