// JVLink: the eight operations of the JV-Link component that the download
// program relies on, as an abstract interface, so the download step runs
// against the folder-backed component (folder_jvlink.h) or a scripted fake
// (fake_jvlink.h).
//
// Every result is a 32-bit signed number, as the program converts it.
// The control reaches them by dispatch id: JVInit 4, SessionClose 5,
// SettingsDialog 6, JVOpen 7, DownloadStatus 8, JVRead 9, DownloadCancel 11,
// DeleteDownloadedFile 12.
//
// Results the program acts on:
//   JVInit          0 = session ready; anything else = failure.
//   JVOpen          < 0 = failure; *read_count 0 = nothing to read;
//                   *download_count = files still to download (0 = none).
//   JVRead          > 0 = the buffer holds exactly one record (its length in
//                   bytes, CR LF included); -1 = no record (a file switch),
//                   read again; 0 = every record has been read; -403 = the
//                   downloaded file named in *file_name is damaged: delete
//                   it, close the session and open again; other = failure.
//   SettingsDialog  -1 = failure.
//   DownloadStatus  files downloaded so far; negative = the download failed.
#ifndef ORVAN_JVLINK_JVLINK_H_
#define ORVAN_JVLINK_JVLINK_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace orvan {

// The results of JVRead that the read loop tells apart.
inline constexpr int32_t kJVReadFileSwitch = -1;
inline constexpr int32_t kJVReadEnd = 0;
inline constexpr int32_t kJVReadDamagedFile = -403;

// The buffer size the download step passes to JVRead.
inline constexpr int32_t kJVReadBufferSize = 120000;

class JVLink {
 public:
  virtual ~JVLink() = default;

  // Starts a session for the software named by software_id ("UNKNOWN").
  virtual int32_t JVInit(std::string_view software_id) = 0;

  // Opens the records of data_kinds (four letters per kind, e.g.
  // "TOKURACEDIFNBLDNSLOPYSCHHOSN") from from_time ("yyyymmddhhmmss") on,
  // with option 1 to 4. Out: the read count, the download count and the
  // time stamp of the last file.
  virtual int32_t JVOpen(std::string_view data_kinds, std::string_view from_time, int32_t option,
                         int32_t* read_count, int32_t* download_count,
                         std::string* last_file_timestamp) = 0;

  // Hands out the next record. In: *size is the most bytes the caller takes
  // (kJVReadBufferSize). Out, for a result > 0: *buffer holds the record's
  // bytes alone and *size its length. *file_name is the downloaded file the
  // result refers to.
  virtual int32_t JVRead(std::string* buffer, int32_t* size, std::string* file_name) = 0;

  // JVRead without the copy, for a caller that only looks at the record:
  // for a result > 0, *record is the record's bytes in the component's own
  // memory, valid until the next call. max_size is what JVRead takes in
  // *size. The default reads through JVRead.
  virtual int32_t JVReadView(int32_t max_size, std::string_view* record, std::string* file_name) {
    int32_t size = max_size;
    const int32_t r = JVRead(&view_buffer_, &size, file_name);
    *record = r > 0 ? std::string_view(view_buffer_) : std::string_view();
    return r;
  }

  // Deletes a downloaded file by the name JVRead gave.
  virtual int32_t DeleteDownloadedFile(std::string_view file_name) = 0;

  // Ends the session; a download that still runs is stopped.
  virtual int32_t SessionClose() = 0;

  // Lets the user change the component's settings.
  virtual int32_t SettingsDialog() = 0;

  virtual int32_t DownloadStatus() = 0;
  virtual int32_t DownloadCancel() = 0;

 private:
  std::string view_buffer_;  // the default JVReadView's record
};

}  // namespace orvan

#endif  // ORVAN_JVLINK_JVLINK_H_
