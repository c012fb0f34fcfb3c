/*
 * Drives the expanded-history window headlessly through its own controls, on input files written
 * to a test data directory. Opening the window loads the sale file, so a test that needs that file
 * missing removes it after SetUp and before Open. Presses and selections then go through the
 * window's own step handlers, and the tests read back texts, list items, grid cells and message
 * boxes. TearDown unloads the windows, so none carries over into the next test.
 */
#include "history/form_orvanexpdsetup2024z.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "history/testing/history_fixture.h"
#include "ui/application.h"
#include "ui/headless_output.h"
#include "ui/step_guard.h"
#include "ui/testing/window_layout.h"

namespace orvan {
namespace {

using namespace testing_history;

class FormOrvanExpdTest : public HistoryDirTest {
 protected:
  void SetUp() override {
    HistoryDirTest::SetUp();
    EnsureApplication();
    Put("HS20200101.dat", SaleLine("2019100001", "M00001", "0000100000"));
  }
  void TearDown() override { Window::UnloadAll(); }

  // The tests never delete the pointer; it stays usable until TearDown unloads the windows.
  FormORVANEXPDSETUP2024Z* Open() { return Window::Open<FormORVANEXPDSETUP2024Z>(Dir()); }

  // An expanded run file of n runs, race years 1001.. in record order.
  void PutRuns(const std::string& id, int n) {
    std::string all;
    for (int i = 1; i <= n; ++i) {
      std::string r(kExpandedRunRecordLength, ' ');
      // Offset 11 is where the race date starts, which the grid shows in row 4. The rest of the
      // record stays blank, so with n = 10 the last record is told apart by its year 1010 alone.
      SetAt(&r, 11, std::to_string(1000 + i));
      all += r;
    }
    Put("UMAGOTOEXSETUP/" + id + "EX.dat", all);
  }
};

TEST_F(FormOrvanExpdTest, WindowAsDesigned) {
  const testing_layout::ExpectedControl kControls[] = {
      {"List1", "", 360, 360, 2415, 8700},        {"EXPFG", "", 3240, 360, 10335, 8775},
      {"Command1", "計算", 360, 9360, 2415, 495}, {"Command2", "表示", 3240, 9360, 2655, 495},
      {"Text1", "Text1", 6600, 9360, 2415, 495},
  };
  HeadlessCapture capture;
  FormORVANEXPDSETUP2024Z* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->name(), "FormORVANEXPDSETUP2024Z");
  EXPECT_EQ(w->widget()->windowTitle().toStdString(), "ORVANEXPDSETUP2024");
  // At 15 twips to the pixel this is 940 by 672 pixels.
  EXPECT_EQ(w->widget()->size(), QSize(14100 / 15, 10080 / 15));
  EXPECT_EQ(kFormOrvanExpdSetup2024zWindow.controls.size(), std::size(kControls));
  testing_layout::ExpectControlsAt(w, kControls, false);
  GridControl grid = w->Grid("EXPFG");
  EXPECT_EQ(grid.rows(), 129);
  EXPECT_EQ(grid.cols(), 3);
  EXPECT_EQ(grid.fixed_rows(), 1);
  EXPECT_EQ(grid.fixed_cols(), 1);
  // The captions come with the first fill, not with the window, so column 0 is still empty here.
  EXPECT_EQ(grid.Text(1, 0), "");
  EXPECT_EQ(w->List("List1").count(), 0);
  EXPECT_EQ(w->sale_table().size(), 1u);
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(FormOrvanExpdTest, AMissingSaleFileIsShownAndTheWindowOpensWithAnEmptyTable) {
  std::filesystem::remove(P("HS20200101.dat"));
  HeadlessCapture capture;
  FormORVANEXPDSETUP2024Z* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->widget()->isVisible());
  EXPECT_EQ(w->sale_table().size(), 0u);
  EXPECT_EQ(MessageBoxCount(), 1);
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_NE(capture.lines().back().find(P("HS20200101.dat")), std::string::npos)
      << capture.lines().back();
}

TEST_F(FormOrvanExpdTest, TheButtonsAndTheListRunTheirSteps) {
  PutEmptyInputs();
  Put("KETTONUM20200101Q.dat", IdListOf({"2019100001", "2019100002"}));
  PutRuns("2019100001", 10);
  PutRuns("2019100002", 3);
  HeadlessCapture capture;
  FormORVANEXPDSETUP2024Z* w = Open();
  ASSERT_TRUE(w->Press("Command2").ok());
  EXPECT_EQ(w->Text("Text1"), "終わり");
  ASSERT_TRUE(w->Press("Command2").ok());
  ListBoxControl list = w->List("List1");
  // Two horses listed by two presses give four items; item 3 is the second horse as added by the
  // second press.
  ASSERT_EQ(list.count(), 4);  // never cleared
  EXPECT_EQ(list.Item(0), "2019100001EX.dat");
  EXPECT_EQ(list.Item(3), "2019100002EX.dat");

  GridControl grid = w->Grid("EXPFG");
  ASSERT_TRUE(w->Select("List1", "2019100001EX.dat").ok());
  // Ten runs and the caption column.
  EXPECT_EQ(grid.cols(), 11);
  EXPECT_EQ(grid.Text(0, 10), "前 10走");
  ASSERT_TRUE(w->Select("List1", "2019100002EX.dat").ok());
  EXPECT_EQ(grid.cols(), 4);  // the ten-run columns went
  EXPECT_EQ(grid.rows(), 129);
  EXPECT_EQ(grid.Text(0, 0), "");
  EXPECT_EQ(grid.Text(0, 1), "前 1走");
  EXPECT_EQ(grid.Text(4, 1).substr(0, 4), "1003");
  // The columns run against the file order: of three records, column 1 shows record 3 (year 1003)
  // and column 3 shows record 1 (year 1001).
  EXPECT_EQ(grid.Text(4, 3).substr(0, 4), "1001");
  EXPECT_EQ(grid.Text(128, 0), "取引価格（円）");
  EXPECT_EQ(grid.ColWidth(0), PixelsToTwips(TwipsToPixels(2000)));  // whole pixels
  EXPECT_EQ(grid.ColWidth(3), 1500);
  // And back to ten runs: every column again, the latest run first.
  ASSERT_TRUE(w->Select("List1", "2019100001EX.dat").ok());
  EXPECT_EQ(grid.cols(), 11);
  EXPECT_EQ(grid.Text(0, 10), "前 10走");
  EXPECT_EQ(grid.Text(4, 1).substr(0, 4), "1010");
  EXPECT_EQ(grid.Text(4, 10).substr(0, 4), "1001");

  // 計算 rebuilds the listed horses' files (none here: an empty id list).
  ASSERT_TRUE(w->Type("Text1", "-").ok());
  ASSERT_TRUE(w->Press("Command1").ok());
  // The presses of Command2 had already left this same text, so "-" was typed over it first;
  // without that the check would pass even if Command1 did nothing.
  EXPECT_EQ(w->Text("Text1"), "終わり");
  EXPECT_EQ(MessageBoxCount(), 0);
}

TEST_F(FormOrvanExpdTest, NoStepStartsWhileAnotherRuns) {
  PutEmptyInputs();
  Put("KETTONUM20200101Q.dat", IdListOf({"2019100001"}));
  FormORVANEXPDSETUP2024Z* w = Open();
  {
    // Holds the guard as a running step would. An ignored press still returns ok, so the checks
    // look at what was left undone: the text, the list and the output file.
    StepGuard::Scope running;
    ASSERT_TRUE(running.ok());
    ASSERT_TRUE(w->Press("Command2").ok());
    ASSERT_TRUE(w->Press("Command1").ok());
    EXPECT_EQ(w->Text("Text1"), "Text1");
    EXPECT_EQ(w->List("List1").count(), 0);
    EXPECT_FALSE(std::filesystem::exists(P("KIJUNTIME.dat")));
  }
  // The scope has ended, and the same press now fills the list, which shows that the guard held it
  // back before and not the input.
  ASSERT_TRUE(w->Press("Command2").ok());
  EXPECT_EQ(w->List("List1").count(), 1);
  {
    StepGuard::Scope running;
    ASSERT_TRUE(w->Select("List1", "2019100001EX.dat").ok());
    EXPECT_EQ(w->Grid("EXPFG").cols(), 3);
  }
}

}  // namespace
}  // namespace orvan
