/*
 * Pins down the exact texts FinishStep returns for a step that ended without failures, with file
 * failures, or with refused ids only. Each test fills a StepFailures, passes it on with a
 * completion text and compares the status text, the message boxes and the failed flag.
 */
#include "common/step.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orvan {
namespace {

TEST(FinishStepTest, TheCompletionTextOrTheFirstFailure) {
  StepFailures clean;
  StepResult r = FinishStep(clean, "RA 終わり  5");
  EXPECT_EQ(r.text, "RA 終わり  5");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_FALSE(r.failed);

  // Two failures give one message box, not two: it names the first file and carries the total. The
  // status text is the same message with a prefix, and the completion text is gone.
  StepFailures failed;
  failed.Note(Status::IOError("/d/SE20200101NEW.dat", ENOSPC));
  failed.Note(Status::IOError("/d/RA20200101NEW.dat", EIO));
  r = FinishStep(failed, "RA 終わり  5");
  EXPECT_EQ(r.text, "エラー: /d/SE20200101NEW.dat: No space left on device (2 failures)");
  EXPECT_EQ(
      r.messages,
      (std::vector<std::string>{"/d/SE20200101NEW.dat: No space left on device (2 failures)"}));
  EXPECT_TRUE(r.failed);
}

// The refused ids' message names the first few, each quoted and shown
// safely: its CP932 text, with control characters, quotes and backslashes
// escaped, so no id can break the line or pass for another.
TEST(FinishStepTest, RefusedIdsAreNamedSafely) {
  struct Case {
    const char* rule;
    std::vector<std::string> ids;
    std::string message;
  };
  // The id holding a NUL is built with an explicit length, because a plain literal would end at
  // the NUL and become an empty id. In the Shift-JIS case the second byte of the first character
  // is 0x5C, the same value as a backslash, so escaping has to go by decoded characters and not by
  // raw bytes.
  const Case kCases[] = {
      {"one id: named, singular",
       {"12/34"},
       "1 id refused as file names (only letters, digits and blanks): \"12/34\""},
      {"an empty id shows as empty quotes; a dot path as it is",
       {"", ".."},
       "2 ids refused as file names (only letters, digits and blanks): \"\", \"..\""},
      {"control characters, quotes and backslashes are escaped",
       {"a\nb", "\"x\"", "c\\d", std::string("\0e", 2), "\x7F"},
       "5 ids refused as file names (only letters, digits and blanks): \"a\\x0Ab\", "
       "\"\\x22x\\x22\", \"c\\x5Cd\", \"\\x00e\", \"\\x7F\""},
      {"Shift-JIS is shown as its text, bytes that are not as U+FFFD",
       {"\x83\x5C\x83\x6D", "\x82"},
       "2 ids refused as file names (only letters, digits and blanks): \"ソノ\", \"\xEF\xBF\xBD\""},
      {"past the first five: an ellipsis",
       {"1/", "2/", "3/", "4/", "5/", "6/", "7/"},
       "7 ids refused as file names (only letters, digits and blanks): \"1/\", \"2/\", \"3/\", "
       "\"4/\", \"5/\", …"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rule);
    StepFailures f;
    for (const std::string& id : c.ids) f.NoteRefusedId(id);
    StepResult r = FinishStep(f, "終了");
    EXPECT_EQ(r.text, "終了");  // refused ids are no file failure
    EXPECT_FALSE(r.failed);
    // Compares the whole vector, so an extra message box fails the test as well.
    EXPECT_EQ(r.messages, (std::vector<std::string>{c.message}));
  }
}

}  // namespace
}  // namespace orvan
