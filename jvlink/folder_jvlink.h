// FolderJVLink: our JV-Link component. It serves the JV-Data records of a
// source folder (jvlink_settings.h says where that folder is set).
//
// JVOpen takes every regular file of the source folder whose name begins
// with one of the kinds asked for (TOKU, RACE, DIFN, BLDN, SLOP, YSCH, HOSN),
// in name order, and "downloads" them: background threads copy them into
// the component's cache folder. JVRead then hands out the cached files'
// records in that order, one per call, and returns -1 once between two
// files. A file that is not yet copied is waited for. A cached file whose
// size differs from its source's is damaged: JVRead returns -403 naming it.
//
// After a -403, the download step deletes the file, closes the session and
// opens again with the same arguments. That re-open resumes: the files whose
// records were all handed out are left out, only cached files that are
// missing or damaged are copied again, and reading goes on with the damaged
// file. Any other open (and every JVInit) starts from the first file and
// copies every file anew, so a cache never serves an older source.
//
// The files carry no time of their own: the last-file time stamp JVOpen
// gives is the start time asked for.
//
// All operations are meant for one thread (the window's); the copies run on
// threads of their own.
#ifndef ORVAN_JVLINK_FOLDER_JVLINK_H_
#define ORVAN_JVLINK_FOLDER_JVLINK_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/file_system.h"
#include "jvlink/jvlink.h"
#include "jvlink/read_ahead.h"
#include "jvlink/record_reader.h"

namespace orvan {

// Result codes of the folder-backed component besides those of jvlink.h.
enum JVLinkResult : int32_t {
  kJVOk = 0,
  kJVNoSourceFolder = -101,       // JVInit: no source folder set
  kJVSourceFolderMissing = -102,  // JVInit, JVOpen: the folder does not exist
  kJVNotInitialized = -201,       // JVOpen before a successful JVInit
  kJVSessionOpen = -202,          // JVOpen while a session is open
  kJVBadDataKinds = -211,
  kJVBadFromTime = -212,
  kJVBadOption = -213,
  kJVCacheFailure = -221,  // the cache folder cannot be made or cleared
  kJVListFailure = -222,   // the source folder cannot be listed
  kJVNotOpen = -301,       // JVRead without an open session
  kJVReadFailure = -302,   // a cached file cannot be read
  kJVRecordTooLong = -303,
  kJVNotDownloaded = -304,  // the file was never copied (cancel, failure)
  kJVCopyFailure = -502,    // DownloadStatus: a copy failed
  kJVRefused = -601,        // DeleteDownloadedFile: not a file of the cache
  kJVDeleteFailure = -602,  // DeleteDownloadedFile: the delete failed
  kJVSettingsFailure = -1,  // SettingsDialog
};

struct FolderJVLinkOptions {
  FileSystem* fs = nullptr;  // nullptr: FileSystem::Default()
  // "": DefaultJVLinkCacheDir() / DefaultJVLinkConfigDir().
  std::string cache_dir;
  std::string config_dir;
  // The settings dialog: given the current source folder, sets *chosen and
  // returns true, or returns false when the user cancels. The program wires
  // a folder dialog here; without one SettingsDialog fails.
  std::function<bool(const std::string& current, std::string* chosen)> choose_folder;
  // Threads copying files into the cache at once (at least 1). Files are
  // taken in name order; with one thread they are also copied in that order.
  int copy_threads = 8;
  // Called by a copy thread before each file is copied (tests use it to
  // hold the copy back); may be empty.
  std::function<void(int file_index)> before_copy;
};

class FolderJVLink : public JVLink {
 public:
  explicit FolderJVLink(FolderJVLinkOptions options = {});
  ~FolderJVLink() override;

  FolderJVLink(const FolderJVLink&) = delete;
  FolderJVLink& operator=(const FolderJVLink&) = delete;

  int32_t JVInit(std::string_view software_id) override;
  int32_t JVOpen(std::string_view data_kinds, std::string_view from_time, int32_t option,
                 int32_t* read_count, int32_t* download_count,
                 std::string* last_file_timestamp) override;
  int32_t JVRead(std::string* buffer, int32_t* size, std::string* file_name) override;
  int32_t JVReadView(int32_t max_size, std::string_view* record, std::string* file_name) override;
  int32_t DeleteDownloadedFile(std::string_view file_name) override;
  int32_t SessionClose() override;
  int32_t SettingsDialog() override;
  int32_t DownloadStatus() override;
  int32_t DownloadCancel() override;

  const std::string& source_dir() const { return source_dir_; }
  const std::string& cache_dir() const { return cache_dir_; }
  // The cache path of a file name JVRead gave.
  std::string CachePath(const std::string& name) const;

 private:
  struct Entry {
    std::string name;
    uint64_t source_size = 0;
    bool to_copy = true;
  };

  void CopyFiles();  // one copy thread
  void StopCopy();
  // Waits until file i is in the cache; false when it never will be.
  bool WaitForFile(size_t i);
  std::string SourcePath(const std::string& name) const;

  FileSystem* const fs_;
  const FolderJVLinkOptions options_;
  std::string cache_dir_;
  std::string config_dir_;
  std::string source_dir_;
  bool initialized_ = false;
  bool session_open_ = false;

  // The session's kinds, files and read position.
  std::string open_kinds_;
  std::vector<Entry> files_;
  size_t current_ = 0;  // file being read
  bool current_started_ = false;
  ReadAhead ahead_;  // reads the cached files ahead of reader_
  RecordReader reader_;
  // A record refused for a small buffer, handed out by the next JVRead.
  std::string_view pending_;
  bool has_pending_ = false;

  // Set by a -403: what a re-open with the same kinds resumes.
  bool resume_ = false;
  std::string resume_kinds_;
  std::vector<std::string> resume_done_;   // files handed out in full
  std::vector<std::string> resume_whole_;  // files copied in full

  // The copy threads and what they share.
  std::vector<std::thread> copiers_;
  int copiers_running_ = 0;  // guarded by mu_
  size_t next_copy_ = 0;     // guarded by mu_
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<char> ready_;  // guarded by mu_
  int32_t copied_ = 0;       // guarded by mu_
  int32_t failure_ = 0;      // guarded by mu_; a JVLinkResult
  bool cancel_ = false;      // guarded by mu_
  bool copy_done_ = true;    // guarded by mu_
};

}  // namespace orvan

#endif  // ORVAN_JVLINK_FOLDER_JVLINK_H_
