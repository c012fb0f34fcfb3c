/*
 * Serves records from a folder by copying its files into a cache and reading them back. JVInit
 * finds the source folder, JVOpen picks the files and starts the copy threads and the read-ahead,
 * and JVReadView walks the files in order, waiting for a file until its copy is ready. The copy
 * threads report through ready_, copied_, failure_ and copy_done_ under mu_; files_ is read
 * without the lock and so must not change while they run. SessionClose stops the threads before it
 * clears that state, and keeps the resume lists for the next JVOpen.
 */
#include "jvlink/folder_jvlink.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>

#include "jvlink/jvlink_settings.h"

namespace orvan {
namespace {

// The data kinds the component serves; a file belongs to a kind when its
// name begins with it.
constexpr std::array<std::string_view, 7> kDataKinds = {"TOKU", "RACE", "DIFN", "BLDN",
                                                        "SLOP", "YSCH", "HOSN"};
// The names in kDataKinds must all have this length, as SplitKinds cuts the list at fixed steps.
constexpr size_t kKindLength = 4;
constexpr size_t kFromTimeLength = 14;
// Small enough that a chunk is still in the processor's cache when JVRead
// gets to it.
constexpr size_t kReadAheadChunk = 1 << 20;

bool KnownKind(std::string_view kind) {
  return std::find(kDataKinds.begin(), kDataKinds.end(), kind) != kDataKinds.end();
}

// "TOKURACE..." into its four-letter kinds; false when it is not such a list.
bool SplitKinds(std::string_view kinds, std::vector<std::string_view>* out) {
  // The views in out point into the caller's string. "TOKURACE" has 8 letters and gives "TOKU" and
  // "RACE"; "RACEDIF" has 7 and is refused. A kind named twice is kept twice, but a file still
  // matches only once.
  out->clear();
  if (kinds.empty() || kinds.size() % kKindLength != 0) return false;
  for (size_t i = 0; i < kinds.size(); i += kKindLength) {
    std::string_view kind = kinds.substr(i, kKindLength);
    if (!KnownKind(kind)) return false;
    out->push_back(kind);
  }
  return true;
}

bool AllDigits(std::string_view s) {
  // An empty string passes, so JVOpen checks the length as well.
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool BeginsWithKindOf(const std::string& name, const std::vector<std::string_view>& kinds) {
  for (std::string_view k : kinds) {
    if (name.size() >= k.size() && std::string_view(name).substr(0, k.size()) == k) return true;
  }
  return false;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  // An empty dir gives "/name", a path at the root, so users of the cache folder test for an empty
  // one first.
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

// fs_ is declared before options_, so options.fs is read before the move. The body must use
// options_, as options has been moved from.
FolderJVLink::FolderJVLink(FolderJVLinkOptions options)
    : fs_(options.fs != nullptr ? options.fs : FileSystem::Default()),
      options_(std::move(options)) {
  cache_dir_ = options_.cache_dir.empty() ? DefaultJVLinkCacheDir() : options_.cache_dir;
  config_dir_ = options_.config_dir.empty() ? DefaultJVLinkConfigDir() : options_.config_dir;
}

// Joins the copy threads; destroying a std::thread that is still joinable ends the program.
FolderJVLink::~FolderJVLink() { SessionClose(); }

std::string FolderJVLink::CachePath(const std::string& name) const {
  return JoinPath(cache_dir_, name);
}

std::string FolderJVLink::SourcePath(const std::string& name) const {
  return JoinPath(source_dir_, name);
}

int32_t FolderJVLink::JVInit(std::string_view /*software_id*/) {
  // Must come before source_dir_ changes, since running copy threads build their paths from it.
  SessionClose();
  initialized_ = false;
  resume_ = false;
  source_dir_ = ResolveJVLinkSourceDir(fs_, config_dir_);
  if (source_dir_.empty()) return kJVNoSourceFolder;
  if (!fs_->DirExists(source_dir_)) return kJVSourceFolderMissing;
  initialized_ = true;
  return kJVOk;
}

int32_t FolderJVLink::JVOpen(std::string_view data_kinds, std::string_view from_time,
                             int32_t option, int32_t* read_count, int32_t* download_count,
                             std::string* last_file_timestamp) {
  *read_count = 0;
  *download_count = 0;
  last_file_timestamp->clear();
  if (!initialized_) return kJVNotInitialized;
  if (session_open_) return kJVSessionOpen;
  std::vector<std::string_view> kinds;
  if (!SplitKinds(data_kinds, &kinds)) return kJVBadDataKinds;
  if (from_time.size() != kFromTimeLength || !AllDigits(from_time)) return kJVBadFromTime;
  if (option < 1 || option > 4) return kJVBadOption;
  if (!fs_->DirExists(source_dir_)) return kJVSourceFolderMissing;
  if (cache_dir_.empty() || !CreateFolders(cache_dir_).ok()) return kJVCacheFailure;

  std::vector<std::string> names;
  if (!fs_->ListFiles(source_dir_, &names).ok()) return kJVListFailure;
  // The order the files are served in. files keeps it, and the lower_bound over files below
  // depends on it.
  std::sort(names.begin(), names.end());

  // Only the kinds are compared. The mark is used up here, so another resume needs a new -403.
  const bool resume = resume_ && resume_kinds_ == data_kinds;
  resume_ = false;
  std::vector<Entry> files;
  for (std::string& name : names) {
    if (!BeginsWithKindOf(name, kinds)) continue;
    if (resume && std::binary_search(resume_done_.begin(), resume_done_.end(), name)) continue;
    Entry e;
    e.name = std::move(name);
    if (!fs_->FileSize(SourcePath(e.name), &e.source_size).ok()) return kJVListFailure;
    files.push_back(std::move(e));
  }
  if (resume) {
    // Files the interrupted session copied in full stay when they are whole.
    for (Entry& e : files) {
      uint64_t cached = 0;
      // Both tests are needed: the list shows that the interrupted session copied the file, the
      // size that it is still there and whole. A file deleted after the -403 fails the size test
      // and is copied again.
      e.to_copy = !(std::binary_search(resume_whole_.begin(), resume_whole_.end(), e.name) &&
                    fs_->FileSize(CachePath(e.name), &cached).ok() && cached == e.source_size);
    }
  } else {
    // A fresh download: nothing of an earlier one is served again. A file
    // to fetch is copied over its old bytes (not served before that: it is
    // not ready); the others go. Written over, a cache keeps its disk
    // blocks: freeing and taking them again costs more than the copy.
    std::vector<std::string> cached;
    if (!fs_->ListFiles(cache_dir_, &cached).ok()) return kJVCacheFailure;
    std::vector<std::string_view> all(kDataKinds.begin(), kDataKinds.end());
    for (const std::string& name : cached) {
      // Finds the cached name among the files about to be fetched, where the copy will write over
      // it.
      auto it = std::lower_bound(files.begin(), files.end(), name,
                                 [](const Entry& e, const std::string& n) { return e.name < n; });
      const bool fetched = it != files.end() && it->name == name;
      if (BeginsWithKindOf(name, all) && !fetched &&
          !RemoveFileIfExists(fs_, CachePath(name)).ok()) {
        return kJVCacheFailure;
      }
    }
  }

  // From here on nothing fails, so an open refused above leaves the session state as it was.
  open_kinds_.assign(data_kinds);
  files_ = std::move(files);
  current_ = 0;
  current_started_ = false;
  has_pending_ = false;
  int32_t to_copy = 0;
  int copiers = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ready_.assign(files_.size(), 0);
    for (size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].to_copy) {
        ++to_copy;
      } else {
        ready_[i] = 1;
      }
    }
    copied_ = 0;
    failure_ = 0;
    cancel_ = false;
    // With nothing to copy no thread will ever set this, and WaitForFile must not wait for one.
    copy_done_ = to_copy == 0;
    next_copy_ = 0;
    // Never more threads than files: 3 files with copy_threads 8 get 3, 200 files get 8, and a
    // setting of 0 gets 1. The test for to_copy > 0 keeps the upper bound of clamp from falling
    // below the lower.
    copiers = to_copy > 0 ? std::clamp(options_.copy_threads, 1, std::min(to_copy, 64)) : 0;
    // Set before the first thread starts; counting up as they start could let an early finisher
    // reach 0 and report the copy done too soon.
    copiers_running_ = copiers;
  }
  session_open_ = true;
  for (int t = 0; t < copiers; ++t) copiers_.emplace_back([this] { CopyFiles(); });
  std::vector<std::string> paths;
  for (const Entry& e : files_) paths.push_back(CachePath(e.name));
  // The read-ahead gets the paths of all files at once and asks WaitForFile before it uses one.
  ahead_.Start(
      fs_, std::move(paths), [this](size_t i) { return WaitForFile(i); }, kReadAheadChunk);

  *read_count =
      static_cast<int32_t>(std::min<size_t>(files_.size(), std::numeric_limits<int32_t>::max()));
  *download_count = to_copy;
  last_file_timestamp->assign(from_time);
  return kJVOk;
}

// Each copy thread takes the next file still to copy, in name order, so the
// files the read needs first are there first.
void FolderJVLink::CopyFiles() {
  for (;;) {
    size_t i;
    {
      std::lock_guard<std::mutex> lock(mu_);
      while (next_copy_ < files_.size() && !files_[next_copy_].to_copy) ++next_copy_;
      if (cancel_ || failure_ != 0 || next_copy_ == files_.size()) break;
      i = next_copy_++;
    }
    // Called without mu_, so it may block or sleep while DownloadStatus still answers. With
    // several copy threads it can run on more than one at a time.
    if (options_.before_copy) options_.before_copy(static_cast<int>(i));
    const std::string to = CachePath(files_[i].name);
    // The callback takes mu_ itself, so the lock must not be held across the copy.
    Status s = fs_->CopyFile(SourcePath(files_[i].name), to, [this] {
      std::lock_guard<std::mutex> lock(mu_);
      return cancel_;
    });
    // A half-copied file must not look like a download.
    if (!s.ok()) RemoveFileIfExists(fs_, to);
    std::lock_guard<std::mutex> lock(mu_);
    if (!s.ok()) {
      // A cancel is not a failure; either way the file never becomes ready.
      if (!cancel_) failure_ = kJVCopyFailure;
      break;
    }
    // Set only after the whole copy succeeded, which is what lets a reader open the file.
    ready_[i] = 1;
    ++copied_;
    cv_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mu_);
  // The last thread to leave, whatever made it stop, releases those waiting for files that will
  // not come.
  if (--copiers_running_ == 0) {
    copy_done_ = true;
    cv_.notify_all();
  }
}

bool FolderJVLink::WaitForFile(size_t i) {
  std::unique_lock<std::mutex> lock(mu_);
  // A cancel does not end the wait by itself; the last copy thread does, on its way out. A file
  // that is ready counts as such even if the copy then stopped.
  cv_.wait(lock, [&] { return ready_[i] != 0 || copy_done_; });
  return ready_[i] != 0;
}

int32_t FolderJVLink::JVRead(std::string* buffer, int32_t* size, std::string* file_name) {
  std::string_view record;
  const int32_t r = JVReadView(*size, &record, file_name);
  if (r > 0) {
    buffer->assign(record.data(), record.size());
    *size = r;
  }
  return r;
}

int32_t FolderJVLink::JVReadView(int32_t max_size, std::string_view* out, std::string* file_name) {
  *out = {};
  if (!session_open_) return kJVNotOpen;
  for (;;) {
    // Reached again right after the last file, which is why that one ends in 0 and not in a -1.
    // current_ stays here, so further reads give the end too.
    if (current_ >= files_.size()) {
      file_name->clear();
      return kJVReadEnd;
    }
    const Entry& e = files_[current_];
    *file_name = e.name;
    if (!current_started_) {
      if (!WaitForFile(current_)) return kJVNotDownloaded;
      uint64_t cached = 0;
      // Checked once per file, before its first record, against the size taken at JVOpen.
      if (!fs_->FileSize(CachePath(e.name), &cached).ok() || cached != e.source_size) {
        // Remember what a re-open resumes from: the files handed out in full.
        resume_ = true;
        resume_kinds_ = open_kinds_;
        resume_done_.clear();
        // Stops short of the damaged file, so the re-open serves it from its start. With three
        // files and the second damaged, the done list holds the first and the whole list may hold
        // all three; the re-open then compares sizes again.
        for (size_t k = 0; k < current_; ++k) resume_done_.push_back(files_[k].name);
        std::sort(resume_done_.begin(), resume_done_.end());
        resume_whole_.clear();
        {
          std::lock_guard<std::mutex> lock(mu_);
          for (size_t k = 0; k < files_.size(); ++k) {
            if (ready_[k] != 0) resume_whole_.push_back(files_[k].name);
          }
        }
        std::sort(resume_whole_.begin(), resume_whole_.end());
        return kJVReadDamagedFile;
      }
      reader_.Open(&ahead_);  // a file that cannot be read fails at its first record
      current_started_ = true;
    }
    // A record held back by an earlier call goes first, without moving the reader on.
    std::string_view record = pending_;
    bool got = has_pending_;
    has_pending_ = false;
    if (!got && !reader_.Next(&record, &got).ok()) return kJVReadFailure;
    if (got) {
      // A negative max_size counts as 0; cast directly it would become a huge size and let any
      // record through.
      if (record.size() > static_cast<size_t>(std::max<int32_t>(max_size, 0))) {
        pending_ = record;  // stays valid: the reader has not moved on
        has_pending_ = true;
        return kJVRecordTooLong;
      }
      *out = record;
      return static_cast<int32_t>(record.size());
    }
    reader_.Close();
    current_started_ = false;
    ++current_;
    if (current_ < files_.size()) return kJVReadFileSwitch;
  }
}

int32_t FolderJVLink::DeleteDownloadedFile(std::string_view file_name) {
  // Only a bare name of the cache, or its full cache path, is taken.
  std::string name(file_name);
  // Ends in exactly one "/", so a sibling folder whose name merely begins like the cache's does
  // not match.
  const std::string prefix = JoinPath(cache_dir_, "");
  if (!cache_dir_.empty() && name.size() > prefix.size() &&
      name.compare(0, prefix.size(), prefix) == 0) {
    name.erase(0, prefix.size());
  }
  if (cache_dir_.empty() || name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    return kJVRefused;
  }
  std::vector<std::string> cached;
  // The name must also be one the folder listing gives, which refuses subfolders and files already
  // gone.
  if (!fs_->ListFiles(cache_dir_, &cached).ok() ||
      std::find(cached.begin(), cached.end(), name) == cached.end()) {
    return kJVRefused;
  }
  if (!fs_->Delete(CachePath(name)).ok()) return kJVDeleteFailure;
  return kJVOk;
}

void FolderJVLink::StopCopy() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    cancel_ = true;
    cv_.notify_all();
  }
  // Joined without mu_: the threads need the lock to finish, and holding it here would block both
  // sides.
  for (std::thread& t : copiers_) t.join();
  copiers_.clear();
}

int32_t FolderJVLink::SessionClose() {
  StopCopy();  // first: the read-ahead may be waiting for a copy
  ahead_.Stop();
  reader_.Close();
  // pending_ points into the reader's data, so it must not outlive the session.
  has_pending_ = false;
  files_.clear();
  current_ = 0;
  current_started_ = false;
  session_open_ = false;
  return kJVOk;
}

int32_t FolderJVLink::SettingsDialog() {
  if (!options_.choose_folder) return kJVSettingsFailure;
  std::string current = ResolveJVLinkSourceDir(fs_, config_dir_);
  std::string chosen;
  // The choice is only written to the settings; source_dir_ changes at the next JVInit.
  if (!options_.choose_folder(current, &chosen)) return kJVOk;  // cancelled: nothing changes
  if (chosen.empty() || !fs_->DirExists(chosen)) return kJVSettingsFailure;
  if (!WriteJVLinkSourceSetting(fs_, config_dir_, chosen).ok()) return kJVSettingsFailure;
  return kJVOk;
}

int32_t FolderJVLink::DownloadStatus() {
  std::lock_guard<std::mutex> lock(mu_);
  // A failure hides the count. Both values outlast SessionClose and are reset by the next
  // successful JVOpen.
  if (failure_ != 0) return failure_;
  return copied_;
}

int32_t FolderJVLink::DownloadCancel() {
  std::lock_guard<std::mutex> lock(mu_);
  // Does not wait for the threads. Files already copied stay readable; a read of one that never
  // arrives gives kJVNotDownloaded.
  cancel_ = true;
  cv_.notify_all();
  return kJVOk;
}

}  // namespace orvan
