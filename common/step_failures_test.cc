/*
 * Checks that a StepFailures names its first failure while counting them all, and that refused ids
 * stay out of the failure count and the message. The last test shares one object between threads,
 * where a lost update would show as a total below 4000.
 */
#include "common/step_failures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

namespace orvan {
namespace {

TEST(StepFailuresTest, KeepsFirstFailureAndCounts) {
  StepFailures f;
  EXPECT_TRUE(f.ok());
  EXPECT_EQ(f.Message(), "");
  EXPECT_TRUE(f.Note(Status::OK()));
  EXPECT_TRUE(f.ok());

  // The same first file must stand in the message after one failure and after three; only the
  // count and its plural change.
  EXPECT_FALSE(f.Note(Status::IOError("/d/SE20200101NEW.dat", ENOSPC)));
  EXPECT_EQ(f.Message(), "/d/SE20200101NEW.dat: No space left on device (1 failure)");
  EXPECT_FALSE(f.Note(Status::IOError("/d/UMAGOTOSETUP/1.dat", EIO)));
  EXPECT_FALSE(f.Note(Status::IOError("/d/UMAGOTOSETUP/2.dat", EACCES)));
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.count(), 3);
  EXPECT_EQ(f.first().file(), "/d/SE20200101NEW.dat");
  EXPECT_EQ(f.first().os_error(), ENOSPC);
  EXPECT_EQ(f.Message(), "/d/SE20200101NEW.dat: No space left on device (3 failures)");
}

TEST(StepFailuresTest, RefusedIdsAreNotFileFailuresAndTheFirstFewAreKept) {
  StepFailures f;
  f.NoteRefusedId("a/b");
  f.NoteRefusedId("");
  EXPECT_TRUE(f.ok());
  EXPECT_EQ(f.refused_ids(), 2);
  EXPECT_EQ(f.count(), 0);
  // Ten more ids make 12 in all, but two of the five kept places are taken, so only "0.", "1." and
  // "2." still fit.
  for (int i = 0; i < 10; ++i) f.NoteRefusedId(std::to_string(i) + ".");
  EXPECT_EQ(f.refused_ids(), 12);
  EXPECT_EQ(f.named_refused_ids(), (std::vector<std::string>{"a/b", "", "0.", "1.", "2."}));
}

TEST(StepFailuresTest, SharedByThreads) {
  StepFailures f;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; i++) {
        f.Note(Status::IOError("/d/x.dat", EIO));
        f.NoteRefusedId("..");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(f.count(), 4000);
  EXPECT_EQ(f.refused_ids(), 4000);
  EXPECT_EQ(f.Message(), "/d/x.dat: Input/output error (4000 failures)");
}

}  // namespace
}  // namespace orvan
