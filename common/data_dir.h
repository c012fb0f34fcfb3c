// DataDir: the system's data directory C:\ORVANPROJECT\ on this host.
//
// C:\ORVANPROJECT\ and every path below it map to the folder named by the
// environment variable ORVANPROJECT_ROOT (default: ORVANPROJECT in the
// user's home). Backslashes and doubled separators become one '/', a
// trailing separator is kept, file names keep their case, and "." and ".."
// parts are dropped, so no mapped path leaves the root. A path without the
// C:\ORVANPROJECT prefix is taken relative to the root.
//
// Ids that become file names go through IdFileName / IdPath only: an id may
// hold only ASCII letters, digits and blanks and must not be empty.
#ifndef ORVAN_COMMON_DATA_DIR_H_
#define ORVAN_COMMON_DATA_DIR_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/status.h"

namespace orvan {

// True if id is a safe file-name part: not empty, only [A-Za-z0-9 ].
bool IsSafeId(std::string_view id);

// *name = id + suffix when id is safe (IsSafeId) and suffix holds only
// letters, digits, blanks and dots; otherwise InvalidArgument naming the id
// (unprintable bytes shown as \xNN) and *name is cleared.
Status IdFileName(std::string_view id, std::string_view suffix, std::string* name);

class DataDir {
 public:
  // root is a host folder; a trailing '/' is dropped. fs must outlive this.
  DataDir(std::string root, FileSystem* fs);

  // ORVANPROJECT_ROOT if set and not empty, else $HOME/ORVANPROJECT.
  static std::string DefaultRoot();
  static DataDir FromEnvironment(FileSystem* fs = FileSystem::Default());

  const std::string& root() const { return root_; }
  FileSystem* fs() const { return fs_; }

  // Host path of a system path, e.g. "C:\\ORVANPROJECT\\SE20200101.dat" ->
  // root + "/SE20200101.dat"; "C:\\ORVANPROJECT\\\\UMAGOTOSETUP\\" ->
  // root + "/UMAGOTOSETUP/".
  std::string Path(std::string_view windows_path) const;

  // Host path of the per-id file id + suffix inside folder (a system path
  // such as "C:\\ORVANPROJECT\\UMAGOTOEXSETUP\\"). Refuses unsafe ids like
  // IdFileName; *path is cleared then.
  Status IdPath(std::string_view windows_folder, std::string_view id, std::string_view suffix,
                std::string* path) const;

  // The check a step runs before it changes anything: the data directory
  // itself, then each folder (system paths) in order. Returns NotFound naming
  // the host path of the first missing one, else OK.
  Status CheckFolders(std::initializer_list<std::string_view> windows_folders = {}) const;

 private:
  std::string root_;
  FileSystem* fs_;
};

}  // namespace orvan

#endif  // ORVAN_COMMON_DATA_DIR_H_
