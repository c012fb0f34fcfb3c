/*
 * Drives the FormPelmora window against a throwaway data folder and checks its layout, its step
 * buttons and the child windows it opens. The fixture tests press buttons in this process and read
 * back Text1, the captured output lines and the files left on disk. The PelmoraProgramTest cases,
 * built only when ORVAN_PELMORA_BINARY is defined, run the real program in a child process and
 * compare what it prints and writes. Each test plants its own input files under a fresh root,
 * which stands for C:\ORVANPROJECT\, so UM20200101.dat in that folder is root/UM20200101.dat here.
 * The list of open windows is shared by the whole process, so the fixture unloads them after each
 * test.
 */
#include "setup/form_pelmora.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "history/form_orvanexpdsetup2024z.h"
#include "ui/application.h"
#include "ui/headless_output.h"
#include "ui/step_guard.h"
#include "ui/testing/window_layout.h"

namespace orvan {
namespace {

std::string TempRoot() {
  // mkdtemp overwrites the six X characters in place, so the template must be a writable string,
  // and tmpl then holds the real folder name.
  std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_pelmora_XXXXXX").string();
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns a
  // string.
  EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
  // The three folders HorseMasterStep checks before it reads anything. Steps that need further
  // folders have them made by the test concerned.
  for (const char* f : {"OPTION1N", "KYOSOBA", "KYOSOBAN"}) {
    std::filesystem::create_directory(tmpl + "/" + f);
  }
  return tmpl;
}

// Replaces the whole content of a file with exactly these bytes. A failed ASSERT ends this helper
// only; the calling test carries on with its failure recorded.
void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(FileSystem::Default()->Open(path, OpenMode::kTruncate, &f).ok()) << path;
  ASSERT_TRUE(f->Append(bytes).ok());
  ASSERT_TRUE(f->Close().ok());
}

// n race records of one key, data category 7.
std::string Races(int n) {
  std::string r(1272, ' ');
  // Bytes 0 to 26: "RA", category 7, make date 20240101, then the key 2020010506010301. The rest
  // stays blank.
  r.replace(0, 27, "RA7202401012020010506010301");
  std::string all;
  for (int i = 0; i < n; ++i) all += r;
  return all;
}

class FormPelmoraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is created.
    EnsureApplication();
    root_ = TempRoot();
  }
  void TearDown() override {
    // Unload before deleting the folder, since the windows work on it. Pointers returned by Open()
    // are not to be used after this.
    Window::UnloadAll();
    std::filesystem::remove_all(root_);
  }

  FormPelmora* Open() { return Window::Open<FormPelmora>(DataDir(root_, FileSystem::Default())); }

  std::string root_;
};

TEST_F(FormPelmoraTest, WindowAsDesigned) {
  // Written out again instead of read from kFormPelmoraWindow, so that an accidental change to
  // that table fails here.
  const testing_layout::ExpectedControl kControls[] = {
      {"Command1", "RA(レース）", 120, 120, 1575, 495},
      {"Command2", "SE(詳細)", 120, 720, 1575, 495},
      {"Command3", "UM(競走馬)", 120, 1320, 1575, 495},
      {"Command5", "SK（父産駒）", 120, 1920, 1575, 495},
      {"Command7", "HN（繁殖）", 120, 2520, 1575, 495},
      {"Command12", "KS(騎手）", 120, 3120, 1575, 495},
      {"Command14", "CH/BR/BN", 120, 3720, 1575, 495},
      {"Command4", "SK（母母産駒）", 120, 4320, 1575, 495},
      {"Command6", "SE/UM", 2040, 1320, 1575, 495},
      {"Command11", "SK/HN", 2040, 1920, 1575, 540},
      {"Command9", "ORVANEXPD", 2040, 2520, 1575, 495},
      {"Command15", "SE/KS", 2040, 3120, 1575, 495},
      {"Command10", "CATEGORY2006", 2040, 3720, 1575, 495},
      {"Command8", "血統Q、騎手", 2040, 4440, 1575, 495},
      {"Command13", "着差", 3960, 1320, 1455, 495},
      {"Command16", "", 3960, 1920, 1455, 495},
      {"Text1", "Text1", 2040, 480, 2295, 615},
  };
  FormPelmora* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->name(), "FormPelmora");
  EXPECT_EQ(w->widget()->windowTitle().toStdString(), "ORVANPROJECT 20200101SETUPC");
  // The layout counts 15 units to a pixel, so 5580 by 4995 becomes 372 by 333 pixels.
  EXPECT_EQ(w->widget()->size(), QSize(5580 / 15, 4995 / 15));
  // ExpectControlsAt is given only the expected controls; comparing the counts also catches an
  // extra one in the window's table.
  EXPECT_EQ(kFormPelmoraWindow.controls.size(), std::size(kControls));
  testing_layout::ExpectControlsAt(w, kControls);
  EXPECT_EQ(w->record_count(), 0);
}

TEST_F(FormPelmoraTest, AClickRunsItsStepAndShowsItsText) {
  // Three records sharing one key still give a count of 3 in the text and in record_count.
  WriteHostFile(root_ + "/RA20200101.dat", Races(3));
  HeadlessCapture capture;
  FormPelmora* w = Open();
  ASSERT_TRUE(w->Press("Command1").ok());
  // Synchronous: the step has ended when the click returns.
  EXPECT_EQ(w->Text("Text1"), "RA 終わり  3");
  EXPECT_EQ(w->record_count(), 3);
  ASSERT_TRUE(w->Press("Command3").ok());
  // There is no UM file, so no horses are kept. The first 0 is fixed text that the step never
  // sets, the second is the number of cleaned horses. The step also resets record_count from 3 to
  // 0.
  EXPECT_EQ(w->Text("Text1"), "UM 終わり  0 0");
  EXPECT_EQ(w->record_count(), 0);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"FormPelmora.Text1: RA 終わり  3",
                                                       "FormPelmora.Text1: UM 終わり  0 0"}));
  EXPECT_EQ(MessageBoxCount(), 0);
}

TEST_F(FormPelmoraTest, AFailedStepShowsItsMessageBox) {
  // HorseMasterStep checks its folders first, so it returns with a failure before it reads or
  // writes any horse file.
  std::filesystem::remove(root_ + "/KYOSOBAN");
  HeadlessCapture capture;
  FormPelmora* w = Open();
  ASSERT_TRUE(w->Press("Command3").ok());
  ASSERT_EQ(capture.lines().size(), 2u);
  // RunStep sets Text1 before it shows the messages, which fixes the order of these two lines.
  EXPECT_EQ(capture.lines()[0].rfind("FormPelmora.Text1: ", 0), 0u);
  EXPECT_EQ(capture.lines()[1].rfind("MessageBox: ", 0), 0u);
  EXPECT_NE(capture.lines()[1].find("KYOSOBAN"), std::string::npos) << capture.lines()[1];
  EXPECT_EQ(w->Text("Text1").find("終わり"), std::string::npos);
  EXPECT_EQ(MessageBoxCount(), 1);
}

TEST_F(FormPelmoraTest, NoStepStartsWhileAnotherRuns) {
  WriteHostFile(root_ + "/RA20200101.dat", Races(2));
  FormPelmora* w = Open();
  {
    // Holds the guard as a running step would. The inner braces matter: the guard is released at
    // their end, and only then can the second click start its step.
    StepGuard::Scope running;
    ASSERT_TRUE(running.ok());
    // The press itself still succeeds; the step is what does not start, so Text1 keeps its initial
    // text and no cleaned file appears.
    ASSERT_TRUE(w->Press("Command1").ok());
    EXPECT_EQ(w->Text("Text1"), "Text1");
    EXPECT_FALSE(std::filesystem::exists(root_ + "/RA20200101NEW.dat"));
  }
  ASSERT_TRUE(w->Press("Command1").ok());
  EXPECT_EQ(w->Text("Text1"), "RA 終わり  2");
}

TEST_F(FormPelmoraTest, ButtonsWithoutAStepHereDoNothing) {
  HeadlessCapture capture;
  FormPelmora* w = Open();
  ASSERT_TRUE(w->Press("Command16").ok());
  EXPECT_EQ(w->Text("Text1"), "Text1");
  EXPECT_EQ(Window::OpenCount(), 1);
  EXPECT_TRUE(capture.lines().empty());
  // Every wired button is a step button of the table.
  for (const StepButton& b : FormPelmoraSteps()) EXPECT_TRUE(w->HasControl(b.control));
}

TEST_F(FormPelmoraTest, Command10OpensOneMoreCategoryWindowPerClick) {
  HeadlessCapture capture;
  FormPelmora* w = Open();
  ASSERT_TRUE(w->Press("Command10").ok());
  Window* first = Window::FindOpen("FormCATEGORYSETUP2024Z");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(w->Press("Command10").ok());
  // The main window and two category windows. The first stays open, so its pointer is still valid
  // below.
  EXPECT_EQ(Window::OpenCount(), 3);
  EXPECT_NE(Window::FindOpen("FormCATEGORYSETUP2024Z"), first);
  EXPECT_TRUE(first->widget()->isVisible());
  EXPECT_EQ(w->Text("Text1"), "Text1");
  // The files are missing here: each window says so as it opens, and opens.
  EXPECT_GT(MessageBoxCount(), 0);
}

TEST_F(FormPelmoraTest, OrvanExpdOpensOneMoreExpandedHistoryWindowPerClick) {
  // One line of 198 blanks plus CR LF, which gives the sale table its single entry.
  WriteHostFile(root_ + "/HS20200101.dat", std::string(198, ' ') + "\r\n");
  HeadlessCapture capture;
  FormPelmora* w = Open();
  ASSERT_TRUE(w->Press("Command9").ok());
  Window* first = Window::FindOpen("FormORVANEXPDSETUP2024Z");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->widget()->isVisible());
  // Loaded before it was shown: the sale table holds the file's line.
  EXPECT_EQ(static_cast<FormORVANEXPDSETUP2024Z*>(first)->sale_table().size(), 1u);
  ASSERT_TRUE(w->Press("Command9").ok());
  EXPECT_EQ(Window::OpenCount(), 3);
  EXPECT_NE(Window::FindOpen("FormORVANEXPDSETUP2024Z"), first);
  EXPECT_EQ(w->Text("Text1"), "Text1");
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(FormPelmoraTest, EveryStepButtonRunsAStep) {
  // Folders needed by the other steps, in addition to those from TempRoot.
  for (const char* f : {"SHUBOBA", "SHUBOBAN", "HAHA", "HAHAN", "HAHAHAN", "UMAGOTOSETUP",
                        "KISHUGOTOSETUP", "KISHUFUKUSHO", "UMAGOTOEXSETUP"}) {
    std::filesystem::create_directory(root_ + "/" + f);
  }
  HeadlessCapture capture;
  FormPelmora* w = Open();
  for (const StepButton& b : FormPelmoraSteps()) {
    SCOPED_TRACE(std::string(b.control));
    // A marker no step writes. RunStep leaves Text1 alone when a step returns no text, so a
    // changed marker shows that the step ran and reported; a completion text and a failure text
    // both count.
    ASSERT_TRUE(w->Type("Text1", "-").ok());
    ASSERT_TRUE(w->Press(b.control).ok());
    // 着差 shows no text when it succeeds: it reads the (empty) active list.
    if (b.control == "Command13") {
      EXPECT_EQ(w->Text("Text1"), "-");
      // The root starts without this file, so a step run in this loop has written it.
      EXPECT_TRUE(std::filesystem::exists(root_ + "/KETTONUM20200101Q.dat"));
    } else {
      EXPECT_NE(w->Text("Text1"), "-");
    }
  }
}

#ifdef ORVAN_PELMORA_BINARY
TEST(PelmoraProgramTest, HeadlessRunOfTheFirstThreeSteps) {
  const std::string root = TempRoot();
  WriteHostFile(root + "/RA20200101.dat", Races(2));
  std::string um(1609, ' ');
  um.replace(0, 21, "UM1202401012019100001");
  um.replace(21, 1, "0");
  // The same horse twice: cleaning keeps the first record, hence the final 1 in "UM 終わり  0 1", and
  // the pedigree number 2019100001 names the file checked below.
  WriteHostFile(root + "/UM20200101.dat", um + um);
  // The root reaches the program through its environment, and the offscreen platform lets Qt run
  // without a display. Presses are carried out in the order given.
  const std::string command = "ORVANPROJECT_ROOT='" + root + "' QT_QPA_PLATFORM=offscreen '" +
                              ORVAN_PELMORA_BINARY +
                              "' --headless --press Command1 --press Command2 --press Command3";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  // Reads to end of output before pclose, so the child cannot block on a full pipe.
  for (size_t got; (got = fread(buf, 1, sizeof(buf), p)) > 0;) out.append(buf, got);
  const int status = pclose(p);
  // The exit code has a meaning only when the child ended normally.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_EQ(out,
            "FormPelmora.Text1: RA 終わり  2\n"
            "FormPelmora.Text1: SE 終わり  0\n"
            "FormPelmora.Text1: UM 終わり  0 1\n");
  EXPECT_TRUE(std::filesystem::exists(root + "/KYOSOBA/2019100001.dat"));
  std::filesystem::remove_all(root);
}

// The driver reaches the category window's controls by the window's name.
TEST(PelmoraProgramTest, HeadlessExtractionInACategoryWindow) {
  const std::string root = TempRoot();
  std::filesystem::create_directory(root + "/UMAGOTOEXSETUP");
  WriteHostFile(root + "/KETTONUM20200101.dat", "\"2019100001\"\r\n");
  WriteHostFile(root + "/FL20200101.dat", "");
  // An empty model: 30 counts of 0 per surface.
  std::string zeros;
  for (int k = 0; k < 30; ++k) zeros += "0\r\n";
  for (const char* s : {"Siba", "Dirt", "Shog"}) {
    const std::string m = root + "/OPTION1N/";
    WriteHostFile(m + "KV7" + s + "TotalData201401N2018.dat", zeros);
    WriteHostFile(m + s + "ItemCategory201401N2018.dat", "");
    for (const char* w : {"Agari", "Pace", "Soha"}) {
      WriteHostFile(m + "KV7" + s + w + "WeightData201401N2018.dat", "");
    }
  }
  std::string run(1341, ' ');
  // These digits begin with 202001, the same text that is typed into Text1 and that appears in the
  // name of the result file.
  run.replace(11, 10, "2020010505");
  run.replace(775, 2, "11");
  WriteHostFile(root + "/UMAGOTOEXSETUP/2019100001EX.dat", run);
  // Command10 must come first, because it opens the window that the later arguments address by
  // name.
  const std::string command = "ORVANPROJECT_ROOT='" + root + "' QT_QPA_PLATFORM=offscreen '" +
                              ORVAN_PELMORA_BINARY +
                              "' --headless --press Command10 --type "
                              "FormCATEGORYSETUP2024Z.Text1=202001 --press "
                              "FormCATEGORYSETUP2024Z.Option1 --press "
                              "FormCATEGORYSETUP2024Z.Command1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  for (size_t got; (got = fread(buf, 1, sizeof(buf), p)) > 0;) out.append(buf, got);
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  // Searched for instead of compared whole, so other printed lines do not matter.
  EXPECT_NE(out.find("FormCATEGORYSETUP2024Z.Text1: 終わり\n"), std::string::npos) << out;
  std::ifstream list(root + "/SIBA202001N.dat", std::ios::binary);
  std::stringstream bytes;
  bytes << list.rdbuf();
  // A missing result file would read as empty text and fail here. Binary mode keeps the CR LF as
  // written.
  EXPECT_EQ(bytes.str(), "\"2019100001\"\r\n");
  std::filesystem::remove_all(root);
}
#endif

}  // namespace
}  // namespace orvan
