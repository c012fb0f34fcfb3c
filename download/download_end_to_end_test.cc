// The setup download from end to end: a small synthetic source written by
// jvgen, downloaded through the folder-backed JV-Link component.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "download/download_step.h"
#include "download/download_testing.h"
#include "jvlink/folder_jvlink.h"
#include "jvlink/jvlink_settings.h"
#include "tools/jvgen.h"

namespace orvan {
namespace {

using download_testing::SteppedDialogControls;
using download_testing::Stored;

namespace fs = std::filesystem;

constexpr std::string_view kKinds[] = {"TOKU", "RACE", "DIFN", "BLDN", "SLOP", "YSCH", "HOSN"};

std::string ReadHost(const std::string& path) {
  std::string s;
  EXPECT_TRUE(FileSystem::Default()->ReadFile(path, &s).ok()) << path;
  return s;
}

// What the download must store: every record of the source's files of the
// seven kinds, files in name order, records as they stand (up to and
// including each LF).
struct Expected {
  std::array<std::string, kRawRecordFileCount> raw;
  std::array<int32_t, kRawRecordFileCount> counts{};
  std::string market_sales;
  int64_t dropped = 0;
};

Expected FromSource(const std::string& source) {
  std::vector<std::string> names;
  EXPECT_TRUE(FileSystem::Default()->ListFiles(source, &names).ok());
  std::sort(names.begin(), names.end());
  Expected e;
  for (const std::string& name : names) {
    if (std::none_of(std::begin(kKinds), std::end(kKinds),
                     [&](std::string_view k) { return name.rfind(k, 0) == 0; })) {
      continue;
    }
    const std::string bytes = ReadHost(source + "/" + name);
    for (size_t pos = 0; pos < bytes.size();) {
      size_t end = bytes.find('\n', pos);
      end = end == std::string::npos ? bytes.size() : end + 1;
      const std::string_view record(bytes.data() + pos, end - pos);
      pos = end;
      const int i = RawRecordFileIndex(record);
      if (i >= 0) {
        e.raw[static_cast<size_t>(i)] += Stored(record);
        ++e.counts[static_cast<size_t>(i)];
      } else if (record.substr(0, 2) == "HS") {
        e.market_sales += record;
      } else {
        ++e.dropped;
      }
    }
  }
  return e;
}

class DownloadEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv(kJVLinkSourceDirEnv);
    home_ = (fs::temp_directory_path() / "orvan_download_e2e_XXXXXX").string();
    ASSERT_NE(mkdtemp(home_.data()), nullptr);
    root_ = home_ + "/ORVANPROJECT";
    source_ = home_ + "/source";
    fs::create_directories(root_);
    fs::create_directories(source_);
    ASSERT_TRUE(WriteJVLinkSourceSetting(FileSystem::Default(), home_ + "/config", source_).ok());
  }
  void TearDown() override { fs::remove_all(home_); }

  void Generate(double damage_rate) {
    JvGenOptions o;
    ASSERT_TRUE(JvGenScale::FromName("small", &o.scale));
    o.seed = 7;
    o.damage_rate = damage_rate;
    o.out_dir = source_;
    JvGenSummary summary;
    ASSERT_TRUE(GenerateJVData(o, FileSystem::Default(), &summary).ok());
  }

  FolderJVLinkOptions Options() {
    FolderJVLinkOptions o;
    o.cache_dir = home_ + "/cache";
    o.config_dir = home_ + "/config";
    return o;
  }

  // Downloads, waiting in a progress dialog that ticks every millisecond.
  StepResult Download(JVLink* jv, DownloadState* state) {
    DataDir dir(root_, FileSystem::Default());
    return DownloadStep(dir, jv, state, [&](std::vector<std::string>* messages) {
      EXPECT_TRUE(messages->empty());
      SteppedDialogControls controls;
      DownloadProgress progress(jv, state, &controls);
      progress.Load();
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!progress.closed() && std::chrono::steady_clock::now() < give_up) {
        progress.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(controls.messages.empty());
      ++dialogs_;
    });
  }

  void ExpectStored(const DownloadState& state) {
    const Expected e = FromSource(source_);
    EXPECT_GT(e.dropped, 0);  // the types the download drops are there
    for (size_t i = 0; i < kRawRecordFileCount; ++i) {
      const std::string name(kRawRecordFiles[i].path.substr(16));
      SCOPED_TRACE(name);
      EXPECT_GT(e.counts[i], 0);
      const std::string got = ReadHost(root_ + "/" + name);
      EXPECT_EQ(got.size(), e.raw[i].size());
      EXPECT_TRUE(got == e.raw[i]);
      EXPECT_EQ(state.record_counters[i], e.counts[i]);
    }
    EXPECT_FALSE(e.market_sales.empty());
    EXPECT_TRUE(ReadHost(root_ + "/HS20200101.dat") == e.market_sales);
  }

  std::string home_, root_, source_;
  int dialogs_ = 0;
};

TEST_F(DownloadEndToEndTest, StoresEveryRecordInArrivalOrder) {
  Generate(0.01);  // short, long and non-Shift-JIS records among them
  FolderJVLink jv(Options());
  DownloadState state;
  StepResult r = Download(&jv, &state);
  EXPECT_EQ(r.text, "終了");
  EXPECT_TRUE(r.messages.empty()) << r.messages[0];
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(state.dialog_result, 0);
  EXPECT_GT(state.download_count, 0);
  ExpectStored(state);
}

// A file that arrives damaged (its size differs from the source's) gives
// -403: the download deletes it, opens again and goes on, and the records
// follow those already stored.
TEST_F(DownloadEndToEndTest, ADamagedDownloadIsFetchedAgain) {
  Generate(0);
  std::vector<std::string> names;
  ASSERT_TRUE(FileSystem::Default()->ListFiles(source_, &names).ok());
  std::sort(names.begin(), names.end());
  std::vector<std::string> kind_files;
  for (const std::string& n : names) {
    if (std::any_of(std::begin(kKinds), std::end(kKinds),
                    [&](std::string_view k) { return n.rfind(k, 0) == 0; })) {
      kind_files.push_back(n);
    }
  }
  const auto hosn = std::find_if(kind_files.begin(), kind_files.end(),
                                 [](const std::string& n) { return n.rfind("HOSN", 0) == 0; });
  ASSERT_NE(hosn, kind_files.end());
  const int damaged = static_cast<int>(hosn - kind_files.begin());
  const std::string damaged_path = source_ + "/" + *hosn;

  // The source grows by one market-sale line after it was listed, so the
  // first copy no longer matches the listed size.
  std::atomic<bool> grown{false};
  FolderJVLinkOptions o = Options();
  o.before_copy = [&](int i) {
    if (i != damaged || grown.exchange(true)) return;
    std::unique_ptr<File> f;
    ASSERT_TRUE(FileSystem::Default()->Open(damaged_path, OpenMode::kAppend, &f).ok());
    std::string extra = download_testing::Received("HS", "grown");
    ASSERT_TRUE(f->Append(extra).ok());
    ASSERT_TRUE(f->Close().ok());
  };
  FolderJVLink jv(o);
  DownloadState state;
  StepResult r = Download(&jv, &state);
  EXPECT_TRUE(grown.load());
  EXPECT_EQ(r.text, "終了");
  EXPECT_TRUE(r.messages.empty()) << r.messages[0];
  EXPECT_EQ(state.download_count, 1);  // the re-open fetches the one file again
  ExpectStored(state);
  EXPECT_NE(ReadHost(root_ + "/HS20200101.dat").find("grown"), std::string::npos);
}

}  // namespace
}  // namespace orvan
