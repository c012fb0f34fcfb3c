/*
 * Turns the system's Windows-style paths into host paths below one root folder, and builds file
 * names from ids that pass a strict character check. The root is handed in or taken from the
 * environment, and Path hangs the cleaned parts of a path onto it without touching the disk.
 * IdPath checks the id first and then joins it to a mapped folder. CheckFolders is the step that
 * asks the file system, and it maps its folders through Path too.
 */
#include "common/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace orvan {
namespace {

// Plain ranges keep the answer independent of the locale, and bytes from 0x80 up fall outside them
// whether char is signed or not.
bool IsAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The id as printable ASCII for a message; other bytes as \xNN.
std::string Printable(std::string_view id) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : id) {
    // The backslash is escaped as well, as \x5C, so a \x in the message cannot be mistaken for
    // text of the id.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

bool IsSafeId(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    if (!IsAsciiAlnum(c) && c != ' ') return false;
  }
  return true;
}

Status IdFileName(std::string_view id, std::string_view suffix, std::string* name) {
  name->clear();
  if (!IsSafeId(id))
    return Status::InvalidArgument("id refused as a file name: \"" + Printable(id) + "\"");
  // A suffix may hold dots but no separator, so id + suffix stays a single path part.
  for (char c : suffix) {
    if (!IsAsciiAlnum(c) && c != ' ' && c != '.') {
      return Status::InvalidArgument("file name suffix refused: \"" + Printable(suffix) + "\"");
    }
  }
  // The id holds no dot, so the name can never be "." or "..".
  name->reserve(id.size() + suffix.size());
  name->append(id);
  name->append(suffix);
  return Status::OK();
}

// A root of "/" keeps its slash, since stripping stops at one character.
DataDir::DataDir(std::string root, FileSystem* fs) : root_(std::move(root)), fs_(fs) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string DataDir::DefaultRoot() {
  const char* env = std::getenv("ORVANPROJECT_ROOT");
  if (env != nullptr && env[0] != '\0') return env;
  std::string home;
  const char* h = std::getenv("HOME");
  if (h != nullptr && h[0] != '\0') {
    home = h;
  } else if (const struct passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir) {
    home = pw->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // A home of "/" would give "//ORVANPROJECT"; emptied, it gives "/ORVANPROJECT".
  if (home == "/") home.clear();
  return home + "/ORVANPROJECT";
}

DataDir DataDir::FromEnvironment(FileSystem* fs) { return DataDir(DefaultRoot(), fs); }

std::string DataDir::Path(std::string_view windows_path) const {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < windows_path.size()) {
    size_t j = i;
    while (j < windows_path.size() && windows_path[j] != '\\' && windows_path[j] != '/') j++;
    std::string_view part = windows_path.substr(i, j - i);
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    // After the last part j equals the size, so i lands one past the end and the loop's < test
    // stops it.
    i = j + 1;
  }
  size_t first = 0;
  // The prefix is dropped only as a pair: C:\ORVANPROJECT\a.dat leaves a.dat, while a C: followed
  // by another folder stays as an ordinary part.
  if (parts.size() >= 2 && EqualsIgnoreAsciiCase(parts[0], "C:") &&
      EqualsIgnoreAsciiCase(parts[1], "ORVANPROJECT")) {
    first = 2;
  }
  std::string out = root_;
  for (size_t k = first; k < parts.size(); k++) {
    // Without this test a root of "/" would give "//x".
    if (out.empty() || out.back() != '/') out += '/';
    out.append(parts[k]);
  }
  // Splitting loses a trailing separator, so it is looked up in the input again.
  bool trailing =
      !windows_path.empty() && (windows_path.back() == '\\' || windows_path.back() == '/');
  if (trailing && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

Status DataDir::IdPath(std::string_view windows_folder, std::string_view id,
                       std::string_view suffix, std::string* path) const {
  path->clear();
  std::string name;
  Status s = IdFileName(id, suffix, &name);
  if (!s.ok()) return s;
  *path = Path(windows_folder);
  // The folder may come with or without its trailing separator; both give the same path.
  if (path->empty() || path->back() != '/') *path += '/';
  *path += name;
  return Status::OK();
}

Status DataDir::CheckFolders(std::initializer_list<std::string_view> windows_folders) const {
  if (!fs_->DirExists(root_)) return Status::NotFound(root_, "folder not found");
  for (std::string_view folder : windows_folders) {
    std::string p = Path(folder);
    if (!fs_->DirExists(p)) return Status::NotFound(p, "folder not found");
  }
  return Status::OK();
}

}  // namespace orvan
