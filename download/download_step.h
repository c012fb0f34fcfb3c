// The setup download, run by ZEMF1SETUP20Z's button "2020年1月1日セットアップ".
//
// It deletes the nine raw record files and empties HS20200101.dat, opens a
// JV-Link session for every record of the seven data kinds from 2020-01-01
// on, waits in the progress dialog while JV-Link downloads, then reads the
// records one by one: the nine stored types go to their raw record files
// (download_tables.h) as fixed-width records, market-sale records are added
// to HS20200101.dat as they are, every other type is dropped. A -403 from
// JVRead deletes the damaged file and opens the session again; the records
// read after it follow those already stored. The step ends with
// SessionClose and "終了".
//
// JV-Link failures are shown with their codes and the step goes on as its
// rules say (a JVInit failure does not stop it). File failures:
// - a missing data directory: a message box naming it; nothing is touched,
//   JV-Link is not called and no completion text is shown;
// - the same when one of the ten files cannot be opened for writing: every
//   one is tried before anything is deleted, so one unwritable file never
//   costs the others their records (a file the try created is removed);
// - a raw file that cannot be deleted is passed over (its old records stay
//   and the new ones follow them), but the step reports it at the end;
// - a file that cannot be opened or written during the read takes no more
//   records, but the read goes on and every other file gets all of its
//   own; the files are closed, the session is closed, and a message box
//   names the first failing file and its OS error, which the status text
//   shows instead of "終了".
// A failure of the re-open after a -403 is shown like any JVOpen failure
// and ends the read.
#ifndef ORVAN_DOWNLOAD_DOWNLOAD_STEP_H_
#define ORVAN_DOWNLOAD_DOWNLOAD_STEP_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/data_dir.h"
#include "common/step.h"
#include "download/download_tables.h"
#include "download/record_appender.h"
#include "jvlink/jvlink.h"

namespace orvan {

// The window-level state of ZEMF1SETUP20Z that the step and the progress
// dialog share. Values stay between runs; each run sets them afresh.
struct DownloadState {
  // DownloadCount: files JV-Link has still to download, filled by JVOpen.
  int32_t download_count = 0;
  // DialogResult: set to 0 before the dialog shows; the dialog sets -1 when
  // the user cancels.
  int16_t dialog_result = 0;
  // Per raw record file (kRawRecordFiles order): the number of the last
  // record written to it. A record that did not reach the file is not
  // counted.
  std::array<int32_t, kRawRecordFileCount> record_counters{};
};

// Shows the progress dialog, modal, and returns when it has closed; the
// dialog reads state->download_count and writes state->dialog_result. It
// gets the message boxes the step has met so far: the window shows them
// and clears the list before the dialog opens, so every message box keeps
// its place.
using ShowProgressDialogFn = std::function<void(std::vector<std::string>* messages)>;

// Runs the download over dir and jvlink. The result holds the status text
// and the message boxes in order (the progress dialog shows its own). An
// empty show_progress shows no dialog: the read starts at once.
// write_buffer_size is the write buffer of each file the step writes.
StepResult DownloadStep(const DataDir& dir, JVLink* jvlink, DownloadState* state,
                        const ShowProgressDialogFn& show_progress,
                        size_t write_buffer_size = RecordAppender::kDefaultBufferSize);

}  // namespace orvan

#endif  // ORVAN_DOWNLOAD_DOWNLOAD_STEP_H_
