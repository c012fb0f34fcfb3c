/*
 * Checks the numbering and the injected failures against real files in a temporary folder. One
 * fixed workload of thirteen operations is run once without failures to pin the count and the log,
 * then once for each operation and errno to see that the chosen call, and no other, fails. The
 * remaining tests cover sticky failures, the absence of side effects after a failure, and counting
 * from several threads.
 */
#include "common/fault_injection_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

// The numbers beside the calls in Workload are relied on by the tests below: the totals of 13, the
// log indexes and the order of kOps. A counted call added or moved there means changing all of
// them.
class FaultInjectionTest : public TempDirTest {
 protected:
  // A small "step" touching every counted operation once: 13 operations.
  Status Workload() {
    // An early return destroys an open file without Close. That implicit close takes no number, so
    // the count stays at the operation that failed.
    std::unique_ptr<File> f;
    Status s = fs_.Open(P("w.dat"), OpenMode::kReadWrite, &f);  // 1
    if (!s.ok()) return s;
    if (!(s = f->WriteAt(0, "abc")).ok()) return s;  // 2
    if (!(s = f->Append("d")).ok()) return s;        // 3
    char buf[4];
    size_t got;
    if (!(s = f->ReadAt(0, 4, buf, &got)).ok()) return s;  // 4
    uint64_t size;
    if (!(s = f->Size(&size)).ok()) return s;  // 5
    if (!(s = f->Truncate(2)).ok()) return s;  // 6
    if (!(s = f->Close()).ok()) return s;      // 7
    if (!(s = f->Close()).ok()) return s;      // not counted: already closed
    std::string contents;
    if (!(s = fs_.ReadFile(P("w.dat"), &contents)).ok()) return s;  // 8
    if (!(s = fs_.FileSize(P("w.dat"), &size)).ok()) return s;      // 9
    FileStat st;
    if (!(s = fs_.Stat(P("w.dat"), &st)).ok()) return s;  // 10
    fs_.FileExists(P("w.dat"));                           // not counted
    fs_.DirExists(dir_);                                  // not counted
    std::vector<std::string> names;
    if (!(s = fs_.ListFiles(dir_, &names)).ok()) return s;         // 11
    if (!(s = fs_.Rename(P("w.dat"), P("v.dat"))).ok()) return s;  // 12
    return fs_.Delete(P("v.dat"));                                 // 13
  }

  FaultInjectionFileSystem fs_{FileSystem::Default()};
};

TEST_F(FaultInjectionTest, CountsEveryOperation) {
  ASSERT_TRUE(Workload().ok());
  EXPECT_EQ(fs_.count(), 13u);
  EXPECT_EQ(fs_.injected(), 0u);
  EXPECT_TRUE(fs_.log().empty());  // no log unless asked for
  fs_.Reset();
  EXPECT_EQ(fs_.count(), 0u);
  fs_.KeepLog(true);
  ASSERT_TRUE(Workload().ok());
  EXPECT_EQ(fs_.count(), 13u);
  // Operation n is log()[n - 1], named as FailAt's failure names it.
  const std::vector<std::string> log = fs_.log();
  ASSERT_EQ(log.size(), 13u);
  EXPECT_EQ(log[0], "open " + P("w.dat"));
  EXPECT_EQ(log[6], "close " + P("w.dat"));
  EXPECT_EQ(log[12], "delete " + P("v.dat"));
  fs_.Reset();
  EXPECT_TRUE(fs_.log().empty());
}

TEST_F(FaultInjectionTest, FailsExactlyTheNthOperation) {
  // In workload order, so that kOps[n - 1] is the name Step gives operation n.
  const char* kOps[] = {"open",     "write",    "append", "read", "size",   "truncate", "close",
                        "readfile", "filesize", "stat",   "list", "rename", "delete"};
  for (int err : {EIO, ENOSPC, EACCES}) {
    for (uint64_t n = 1; n <= 13; n++) {
      SCOPED_TRACE("op " + std::to_string(n) + " errno " + std::to_string(err));
      // The previous run may have stopped anywhere: a failed rename leaves w.dat behind, a failed
      // delete leaves v.dat. Removing both gives each run the same start.
      std::filesystem::remove(P("w.dat"));
      std::filesystem::remove(P("v.dat"));
      fs_.Reset();
      // Must follow Reset, which would disarm it and which also restarts the count that n refers
      // to.
      fs_.FailAt(n, err);
      Status s = Workload();
      EXPECT_FALSE(s.ok());
      EXPECT_EQ(s.code(), Status::Code::kIOError);
      EXPECT_EQ(s.os_error(), err);
      // The failure names the file the operation was on.
      EXPECT_EQ(s.file(), n == 11 ? dir_ : P(n == 13 ? "v.dat" : "w.dat"));
      EXPECT_EQ(fs_.count(), n);  // the workload stops at its first failure
      EXPECT_EQ(fs_.injected(), 1u);
      EXPECT_EQ(fs_.last_injected(), std::string(kOps[n - 1]) + " " + s.file());
    }
  }
}

TEST_F(FaultInjectionTest, LaterOperationsSucceedUnlessSticky) {
  // The count starts at zero in a new fixture, so the second FileSize below is operation 2. Put
  // has to stay outside fs_, or it would take a number itself.
  fs_.FailAt(2, EIO);
  uint64_t size;
  Put("a.dat", "xyz");
  EXPECT_TRUE(fs_.FileSize(P("a.dat"), &size).ok());
  EXPECT_FALSE(fs_.FileSize(P("a.dat"), &size).ok());
  EXPECT_TRUE(fs_.FileSize(P("a.dat"), &size).ok());
  EXPECT_EQ(size, 3u);

  fs_.Reset();
  fs_.FailFrom(2, ENOSPC);
  EXPECT_TRUE(fs_.FileSize(P("a.dat"), &size).ok());
  for (int i = 0; i < 3; i++) EXPECT_EQ(fs_.FileSize(P("a.dat"), &size).os_error(), ENOSPC);
  EXPECT_EQ(fs_.injected(), 3u);
  // One success and three failures: failed operations use up numbers too.
  EXPECT_EQ(fs_.count(), 4u);

  fs_.Reset();  // disarms
  EXPECT_TRUE(fs_.FileSize(P("a.dat"), &size).ok());
}

// A failed operation leaves the files as they were (close aside).
TEST_F(FaultInjectionTest, FailedOperationHasNoEffect) {
  struct Case {
    const char* name;
    std::function<Status(FaultInjectionFileSystem&, const std::string&)> op;
    const char* want;  // contents of a.dat afterwards ("-" for missing)
  };
  // Each case makes a single call on fs_, so FailAt(1) hits it. The opening case matters most:
  // kTruncate would empty the file if the base were called before the check.
  const Case kCases[] = {
      {"delete", [](auto& fs, auto& p) { return fs.Delete(p); }, "old"},
      {"rename", [](auto& fs, auto& p) { return fs.Rename(p, p + ".new"); }, "old"},
      {"truncate-open",
       [](auto& fs, auto& p) {
         std::unique_ptr<File> f;
         return fs.Open(p, OpenMode::kTruncate, &f);
       },
       "old"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Put("a.dat", "old");
    fs_.Reset();
    fs_.FailAt(1, EIO);
    EXPECT_FALSE(c.op(fs_, P("a.dat")).ok());
    // For the rename this also shows that the file is still there under its old name.
    EXPECT_EQ(Get("a.dat"), c.want);
  }

  // Writes and appends that fail write nothing; reads give nothing.
  Put("a.dat", "old");
  fs_.Reset();
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs_.Open(P("a.dat"), OpenMode::kReadWrite, &f).ok());
  // The open above was operation 1, so everything from WriteAt on fails, the first Close included.
  fs_.FailFrom(2, EIO);
  EXPECT_FALSE(f->WriteAt(0, "new").ok());
  EXPECT_FALSE(f->Append("more").ok());
  EXPECT_FALSE(f->Truncate(0).ok());
  char buf[3];
  // Starts at a value no three-byte read can give, so the zero checked below must have been stored
  // by the failed call.
  size_t got = 99;
  EXPECT_FALSE(f->ReadAt(0, 3, buf, &got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(f->Close().ok());  // reported, but the file is closed
  // Succeeds although the sticky failure is still armed, because a repeated Close goes straight to
  // the base file.
  EXPECT_TRUE(f->Close().ok());
  EXPECT_EQ(Get("a.dat"), "old");
}

TEST_F(FaultInjectionTest, CounterIsThreadSafe) {
  Put("a.dat", "x");
  constexpr int kThreads = 8, kPerThread = 2000;
  // The threads make 8 * 2000 = 16000 calls, so number 5000 falls well inside the run. Which
  // thread draws it is open, but a lost or doubled number would show up in the total or in the
  // count of failures.
  fs_.FailAt(5000, EIO);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&] {
      uint64_t size;
      for (int i = 0; i < kPerThread; i++) {
        if (!fs_.FileSize(P("a.dat"), &size).ok()) failures++;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(fs_.count(), uint64_t{kThreads} * kPerThread);
  EXPECT_EQ(failures.load(), 1);
  EXPECT_EQ(fs_.injected(), 1u);
}

}  // namespace
}  // namespace orvan
