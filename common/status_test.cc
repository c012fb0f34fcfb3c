/*
 * Checks the code, errno and text of statuses made by the factory functions, including how the
 * text closes up when the file, errno or message is absent.
 */
#include "common/status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orvan {
namespace {

TEST(StatusTest, IOErrorNamesFileAndOsError) {
  Status s = Status::IOError("/data/SE20200101.dat", ENOSPC);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.code(), Status::Code::kIOError);
  EXPECT_EQ(s.os_error(), ENOSPC);
  // The tail is the system's own wording for ENOSPC, so this passes only where the platform
  // phrases it this way.
  EXPECT_EQ(s.ToString(), "/data/SE20200101.dat: No space left on device");
}

TEST(StatusTest, MissingFileIsNotFoundAndKeepsErrno) {
  Status s = Status::IOError("/data/x.dat", ENOENT);
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(s.os_error(), ENOENT);
  EXPECT_EQ(s.ToString(), "/data/x.dat: No such file or directory");
  EXPECT_EQ(Status::NotFound("/data/HAHA", "folder not found").ToString(),
            "/data/HAHA: folder not found");
}

TEST(StatusTest, OkAndMessageOnly) {
  EXPECT_TRUE(Status::OK().ok());
  EXPECT_EQ(Status::OK().ToString(), "OK");
  EXPECT_EQ(Status::InvalidArgument("bad id").ToString(), "bad id");
}

}  // namespace
}  // namespace orvan
