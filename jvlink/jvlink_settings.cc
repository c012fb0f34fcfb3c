/*
 * Works out the component's folders from environment variables and keeps the source folder in a
 * small key=value text file. A lookup asks the environment first and reads the file only when that
 * gives nothing, with an empty string standing for "not set". Writing makes the folder, fills a
 * temporary file beside the real one and renames it into place. Nothing is kept in memory between
 * calls.
 */
#include "jvlink/jvlink_settings.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace orvan {
namespace {

constexpr std::string_view kSourceKey = "source_dir=";

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

// XDG_xxx_HOME, else HOME/fallback; then the orvan subfolder.
std::string XdgDir(const char* xdg_var, const char* home_fallback, const char* tail) {
  // With XDG_CONFIG_HOME unset and HOME=/home/u, the configuration folder comes out as
  // /home/u/.config/orvan.
  std::string base = EnvOrEmpty(xdg_var);
  if (base.empty()) {
    std::string home = EnvOrEmpty("HOME");
    if (home.empty()) return {};
    base = home + "/" + home_fallback;
  }
  if (base.back() != '/') base += '/';
  return base + tail;
}

std::string ConfigPath(const std::string& config_dir) {
  std::string path = config_dir;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + kJVLinkConfigFileName;
}

}  // namespace

std::string DefaultJVLinkConfigDir() { return XdgDir("XDG_CONFIG_HOME", ".config", "orvan"); }

std::string DefaultJVLinkCacheDir() { return XdgDir("XDG_CACHE_HOME", ".cache", "orvan/jvlink"); }

Status ReadJVLinkSourceSetting(FileSystem* fs, const std::string& config_dir,
                               std::string* source_dir) {
  source_dir->clear();
  if (config_dir.empty()) return Status::OK();
  std::string path = ConfigPath(config_dir);
  if (!fs->FileExists(path)) return Status::OK();
  std::string contents;
  Status s = fs->ReadFile(path, &contents);
  if (!s.ok()) return s;
  std::string_view rest(contents);
  while (!rest.empty()) {
    size_t eol = rest.find('\n');
    // Without a final LF, eol is npos and substr takes the whole remainder, so an unterminated
    // last line still counts.
    std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, kSourceKey.size()) == kSourceKey) {
      // The loop goes on after a match, so the last of several source_dir lines wins.
      source_dir->assign(line.substr(kSourceKey.size()));
    }
  }
  return Status::OK();
}

Status WriteJVLinkSourceSetting(FileSystem* fs, const std::string& config_dir,
                                const std::string& source_dir) {
  if (config_dir.empty()) return Status::InvalidArgument("no configuration folder");
  // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
  if (source_dir.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return Status::InvalidArgument("source folder name holds a line break");
  }
  Status s = CreateFolders(config_dir);
  if (!s.ok()) return s;
  std::string path = ConfigPath(config_dir);
  std::string tmp = path + ".tmp";
  std::unique_ptr<File> file;
  s = fs->Open(tmp, OpenMode::kTruncate, &file);
  if (s.ok()) s = file->Append(std::string(kSourceKey) + source_dir + "\n");
  // Close runs even after a failed Append, but its result counts only if nothing failed earlier,
  // so the first error is the one returned.
  if (file != nullptr) {
    Status c = file->Close();
    if (s.ok()) s = c;
  }
  if (s.ok()) s = fs->Rename(tmp, path);
  if (!s.ok()) RemoveFileIfExists(fs, tmp);
  return s;
}

std::string ResolveJVLinkSourceDir(FileSystem* fs, const std::string& config_dir) {
  std::string env = EnvOrEmpty(kJVLinkSourceDirEnv);
  if (!env.empty()) return env;
  std::string setting;
  // A failed read gives the same "" as a missing setting, so callers cannot tell them apart.
  if (!ReadJVLinkSourceSetting(fs, config_dir, &setting).ok()) return {};
  return setting;
}

Status CreateFolders(const std::string& dir) {
  if (dir.empty()) return Status::InvalidArgument("empty folder name");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Status::IOError(dir, ec.value());
  if (!std::filesystem::is_directory(dir, ec)) return Status::IOError(dir, ENOTDIR);
  return Status::OK();
}

}  // namespace orvan
