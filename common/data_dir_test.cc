/*
 * Checks how system paths map below the root, how the root is chosen from the environment, which
 * ids may become file names, and how missing folders are reported. The mapping and id tests work
 * on text alone, with roots that need not exist. The environment test changes process-wide
 * variables and puts them back at its end. The folder tests run on real folders made in a
 * temporary directory by their fixture.
 */
#include "common/data_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

TEST(DataDirTest, MapsSystemPathsUnderRoot) {
  // The root is given with a trailing slash to show that it is dropped; otherwise the joined paths
  // below would be at risk of a doubled one.
  DataDir dir("/r/ORVAN/", FileSystem::Default());
  EXPECT_EQ(dir.root(), "/r/ORVAN");
  struct Case {
    const char* in;
    const char* out;
  };
  const Case kCases[] = {
      {"C:\\ORVANPROJECT\\SE20200101.dat", "/r/ORVAN/SE20200101.dat"},
      {"C:\\ORVANPROJECT\\OPTION1N\\KYOSOBA.dat", "/r/ORVAN/OPTION1N/KYOSOBA.dat"},
      // Doubled separators are one; a trailing separator stays.
      {"C:\\ORVANPROJECT\\\\UMAGOTOSETUP\\", "/r/ORVAN/UMAGOTOSETUP/"},
      {"C:\\\\ORVANPROJECT\\\\\\OPTION1N\\\\x.dat", "/r/ORVAN/OPTION1N/x.dat"},
      {"C:/ORVANPROJECT/OPTION1N/x.dat", "/r/ORVAN/OPTION1N/x.dat"},
      // The drive and folder match in any case; file names keep theirs.
      {"c:\\orvanproject\\SibaItemCategory202001N2024.dat",
       "/r/ORVAN/SibaItemCategory202001N2024.dat"},
      {"C:\\ORVANPROJECT\\kv7sibaagaridata.DAT", "/r/ORVAN/kv7sibaagaridata.DAT"},
      {"C:\\ORVANPROJECT", "/r/ORVAN"},
      {"C:\\ORVANPROJECT\\", "/r/ORVAN/"},
      // Without the prefix: relative to the root.
      {"OPTION1N\\STALLION.dat", "/r/ORVAN/OPTION1N/STALLION.dat"},
      {"", "/r/ORVAN"},
      // Nothing leaves the root.
      {"C:\\ORVANPROJECT\\..\\..\\etc\\passwd", "/r/ORVAN/etc/passwd"},
      {"C:\\ORVANPROJECT\\.\\HAHA\\.\\x.dat", "/r/ORVAN/HAHA/x.dat"},
      {"/etc/passwd", "/r/ORVAN/etc/passwd"},
  };
  for (const Case& c : kCases) EXPECT_EQ(dir.Path(c.in), c.out) << c.in;
}

TEST(DataDirTest, RootFromEnvironment) {
  const char* old_root = getenv("ORVANPROJECT_ROOT");
  // The texts are copied because a later setenv may invalidate what getenv returned. After this,
  // old_root serves only to tell set from unset.
  std::string saved_root = old_root ? old_root : "";
  std::string saved_home = getenv("HOME") ? getenv("HOME") : "";

  setenv("ORVANPROJECT_ROOT", "/tmp/some root", 1);
  EXPECT_EQ(DataDir::FromEnvironment().Path("C:\\ORVANPROJECT\\a.dat"), "/tmp/some root/a.dat");
  setenv("ORVANPROJECT_ROOT", "", 1);  // empty counts as unset
  setenv("HOME", "/home/user/", 1);
  EXPECT_EQ(DataDir::DefaultRoot(), "/home/user/ORVANPROJECT");
  unsetenv("ORVANPROJECT_ROOT");
  EXPECT_EQ(DataDir::DefaultRoot(), "/home/user/ORVANPROJECT");

  // The checks above are EXPECTs, which do not end the test, so the restoring is reached even
  // after a failed one. If the root variable was unset at the start, the unsetenv above has
  // already left it that way.
  setenv("HOME", saved_home.c_str(), 1);
  if (old_root) setenv("ORVANPROJECT_ROOT", saved_root.c_str(), 1);
}

TEST(DataDirTest, IdFileNameRefusesUnsafeIds) {
  using namespace std::string_literals;
  // The list mixes separators, dot names, control bytes, bytes from 0x80 up and shell characters.
  // The literal with the NUL is split so that \0 does not run on into the digits as the octal
  // escape \034, and its s suffix keeps the text beyond the NUL.
  const std::string kRefused[] = {
      "",
      "2019/01234",
      "2019\\01234",
      "..",
      ".",
      "a.b",
      "12\0"
      "34"s,
      "12\t34",
      "12\r\n",
      "\x7f",
      "\x82\xa0",
      "ABC\xff",
      "C:",
      "a*b",
      "a?b",
      "~user",
      "-rf",
      "\x1b[0m",
  };
  // Starts non-empty so that the first refusal proves the output is cleared, not merely left
  // alone.
  std::string name = "junk";
  for (const std::string& id : kRefused) {
    Status s = IdFileName(id, ".dat", &name);
    EXPECT_EQ(s.code(), Status::Code::kInvalidArgument) << id;
    EXPECT_EQ(name, "") << id;
    EXPECT_FALSE(IsSafeId(id));
  }
  // Unprintable bytes are escaped in the message.
  EXPECT_EQ(IdFileName("a\x82/", ".dat", &name).message(),
            "id refused as a file name: \"a\\x82/\"");
}

TEST(DataDirTest, IdFileNameAcceptsLettersDigitsBlanks) {
  struct Case {
    const char* id;
    const char* suffix;
    const char* name;
  };
  // Blanks are kept as they are, trailing ones too: "AbC 12   " is not trimmed. An empty suffix is
  // allowed, while an empty id is not.
  const Case kCases[] = {
      {"2019104567", ".dat", "2019104567.dat"},
      {"2019104567", "EX.dat", "2019104567EX.dat"},
      {"01234", ".dat", "01234.dat"},
      {"AbC 12   ", ".dat", "AbC 12   .dat"},
      {" ", "", " "},
      {"x", "", "x"},
  };
  for (const Case& c : kCases) {
    std::string name;
    ASSERT_TRUE(IdFileName(c.id, c.suffix, &name).ok()) << c.id;
    EXPECT_EQ(name, c.name);
  }
  std::string name;
  // The id is fine here; the separators in the suffix cause the refusal.
  EXPECT_FALSE(IdFileName("123", "/../x", &name).ok());
  EXPECT_FALSE(IdFileName("123", "\\x", &name).ok());
}

TEST(DataDirTest, IdPathStaysInItsFolder) {
  DataDir dir("/r", FileSystem::Default());
  std::string path;
  ASSERT_TRUE(
      dir.IdPath("C:\\ORVANPROJECT\\\\UMAGOTOEXSETUP\\", "2019104567", "EX.dat", &path).ok());
  EXPECT_EQ(path, "/r/UMAGOTOEXSETUP/2019104567EX.dat");
  // This folder has no trailing separator, so IdPath has to add the slash before the name.
  ASSERT_TRUE(dir.IdPath("C:\\ORVANPROJECT\\HAHAHAN", "1234567890", ".dat", &path).ok());
  EXPECT_EQ(path, "/r/HAHAHAN/1234567890.dat");
  EXPECT_FALSE(dir.IdPath("C:\\ORVANPROJECT\\HAHAHAN\\", "../../x", ".dat", &path).ok());
  // path still held the result of the call before, so an empty string shows that the refusal
  // cleared it.
  EXPECT_EQ(path, "");
}

// Lays out two real folders and one plain file under the temporary directory for the folder
// checks.
class CheckFoldersTest : public TempDirTest {
 protected:
  void SetUp() override {
    // Ends SetUp here if the base fixture failed, so that nothing is created under a directory
    // that was not set up.
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    std::filesystem::create_directories(dir_ + "/OPTION1N");
    std::filesystem::create_directories(dir_ + "/UMAGOTOSETUP");
    std::ofstream(dir_ + "/HAHA");  // a file where a folder should be
  }
};

TEST_F(CheckFoldersTest, NamesFirstMissingFolder) {
  DataDir dir(dir_, FileSystem::Default());
  EXPECT_TRUE(dir.CheckFolders().ok());
  EXPECT_TRUE(
      dir.CheckFolders({"C:\\ORVANPROJECT\\OPTION1N\\", "C:\\ORVANPROJECT\\\\UMAGOTOSETUP\\"})
          .ok());

  // SHUBOBA and KYOSOBA are both missing, and the first in list order is the one reported. Its
  // path ends in '/' because Path keeps the trailing separator.
  Status s = dir.CheckFolders({"C:\\ORVANPROJECT\\OPTION1N\\", "C:\\ORVANPROJECT\\SHUBOBA\\",
                               "C:\\ORVANPROJECT\\KYOSOBA\\"});
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(s.file(), dir_ + "/SHUBOBA/");
  EXPECT_EQ(s.ToString(), dir_ + "/SHUBOBA/: folder not found");

  // A plain file does not pass for a folder; names keep their case.
  EXPECT_EQ(dir.CheckFolders({"C:\\ORVANPROJECT\\HAHA\\"}).file(), dir_ + "/HAHA/");
  // OPTION1N exists, but Path ignores case just for the C:\ORVANPROJECT prefix, so on a
  // case-sensitive file system option1n is a different folder.
  EXPECT_EQ(dir.CheckFolders({"C:\\ORVANPROJECT\\option1n\\"}).file(), dir_ + "/option1n/");

  // The data directory itself comes first.
  DataDir gone(dir_ + "/missing", FileSystem::Default());
  EXPECT_EQ(gone.CheckFolders({"C:\\ORVANPROJECT\\SHUBOBA\\"}).file(), dir_ + "/missing");
}

}  // namespace
}  // namespace orvan
