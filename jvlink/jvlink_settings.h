// Settings of the folder-backed JV-Link component: where its source folder
// is, where it keeps its configuration and its cache of downloaded files.
//
// The source folder comes from the environment variable JVLINK_SOURCE_DIR
// when it is set and not empty, else from the configuration file
// CONFIG/orvan/jvlink.conf, CONFIG being $XDG_CONFIG_HOME or ~/.config.
// The file holds one line "source_dir=PATH" (UTF-8 path, LF at the end);
// other lines are ignored. The cache lives in CACHE/orvan/jvlink, CACHE
// being $XDG_CACHE_HOME or ~/.cache.
#ifndef ORVAN_JVLINK_JVLINK_SETTINGS_H_
#define ORVAN_JVLINK_JVLINK_SETTINGS_H_

#include <string>

#include "common/file_system.h"
#include "common/status.h"

namespace orvan {

inline constexpr char kJVLinkSourceDirEnv[] = "JVLINK_SOURCE_DIR";
inline constexpr char kJVLinkConfigFileName[] = "jvlink.conf";

// "" when neither the XDG variable nor HOME is set.
std::string DefaultJVLinkConfigDir();
std::string DefaultJVLinkCacheDir();

// The configured source folder of config_dir/jvlink.conf; "" (and OK) when
// the file is missing or names none.
Status ReadJVLinkSourceSetting(FileSystem* fs, const std::string& config_dir,
                               std::string* source_dir);

// Writes config_dir/jvlink.conf anew (through a temporary file and a rename,
// so a failure leaves the old setting), creating config_dir when missing.
// A path holding a line break or NUL is refused.
Status WriteJVLinkSourceSetting(FileSystem* fs, const std::string& config_dir,
                                const std::string& source_dir);

// The source folder in force: JVLINK_SOURCE_DIR, else the setting.
std::string ResolveJVLinkSourceDir(FileSystem* fs, const std::string& config_dir);

// Creates dir and its missing parents. The FileSystem layer has no folder
// creation; the component's own folders (cache, configuration) are the only
// ones made.
Status CreateFolders(const std::string& dir);

}  // namespace orvan

#endif  // ORVAN_JVLINK_JVLINK_SETTINGS_H_
