#include "category/form_categorysetup2024z.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "category/calculator_testing.h"
#include "common/testing/temp_dir.h"
#include "ui/application.h"
#include "ui/headless_output.h"
#include "ui/testing/window_layout.h"

namespace orvan {
namespace {

// One mare: 13 lines of six quoted items.
std::string Mare(const std::string& number) {
  std::string out;
  for (int g = 0; g < 13; ++g) out += "\"" + number + "\",\"\",\"\",\"\",\"\",\"\"\r\n";
  return out;
}

class CategoryWindowTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    EnsureApplication();
    capture_ = std::make_unique<HeadlessCapture>();  // message boxes do not wait
    for (const char* f : {"OPTION1N", "UMAGOTOEXSETUP"}) std::filesystem::create_directory(P(f));
  }
  void TearDown() override {
    Window::UnloadAll();
    capture_.reset();
  }

  // The files the window loads, whole: two horses, two mares, an empty
  // model of each surface.
  void PutLoadFiles() {
    Put("KETTONUM20200101.dat", "\"2017100001\"\r\n\"2017100002\"\r\n");
    Put("FL20200101.dat", Mare("0000000001") + Mare("0000000002"));
    for (const SurfaceDef& d : kSurfaces) PutModel(d.surface);
  }
  // A model whose 30 counts are all 0: the other four files are empty.
  void PutModel(Surface s) {
    std::string total;
    for (int k = 0; k < 30; ++k) total += "0\r\n";
    for (int f = 0; f < kModelFileCount; ++f) {
      std::string path = ModelFilePath(s, static_cast<ModelFile>(f));
      path = path.substr(std::string_view("C:\\ORVANPROJECT\\OPTION1N\\").size());
      Put("OPTION1N/" + path, f == 0 ? total : "");
    }
  }

  FormCATEGORYSETUP2024Z* Open() {
    return Window::Open<FormCATEGORYSETUP2024Z>(DataDir(dir_, FileSystem::Default()));
  }

  std::unique_ptr<HeadlessCapture> capture_;
};

TEST_F(CategoryWindowTest, WindowAsDesigned) {
  const testing_layout::ExpectedControl kControls[] = {
      {"Label1", "抽出期間(例　200101->201401）から", 240, 120, 3495, 255},
      {"Text1", "Text1", 240, 600, 2055, 375},
      {"Frame1", "コース選択", 240, 1200, 2055, 2055},
      {"Option1", "芝", 600 - 240, 1440 - 1200, 1335, 375},
      {"Option2", "ダート", 600 - 240, 2040 - 1200, 1335, 375},
      {"Option3", "障害", 600 - 240, 2640 - 1200, 1215, 375},
      {"Command1", "抽出", 2760, 600, 1575, 375},
      {"Command2", "芝因子設定", 2760, 1440, 1575, 375},
      {"Command3", "ダ因子設定", 2760, 2040, 1575, 375},
      {"Command4", "障因子設定", 2760, 2640, 1575, 375},
      {"Command5", "芝カテゴリー化", 4680, 1440, 1575, 375},
      {"Command6", "ダカテゴリー化", 4680, 2040, 1575, 375},
      {"Command7", "障カテゴリー化", 4680, 2640, 1575, 375},
      {"ItemCategoryFG", "", 240, 3600, 6015, 5415},
  };
  PutLoadFiles();
  FormCATEGORYSETUP2024Z* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->name(), "FormCATEGORYSETUP2024Z");
  EXPECT_EQ(w->widget()->windowTitle().toStdString(), "CATEGORYSETUP20200101SETUPC");
  EXPECT_EQ(w->widget()->size(), QSize(6645 / 15, 9360 / 15));
  EXPECT_EQ(kFormCATEGORYSETUP2024ZWindow.controls.size(), std::size(kControls));
  testing_layout::ExpectControlsAt(w, kControls, /*check_empty_captions=*/false);
  // The option buttons are one group: at most one is set.
  ASSERT_TRUE(w->Press("Option1").ok());
  ASSERT_TRUE(w->Press("Option3").ok());
  EXPECT_FALSE(w->Value("Option1"));
  EXPECT_TRUE(w->Value("Option3"));
  EXPECT_EQ(MessageBoxCount(), 0);
  // Every wired button is a control of the window.
  for (const CategoryStepButton& b : CategoryWindowSteps()) EXPECT_TRUE(w->HasControl(b.control));
}

TEST_F(CategoryWindowTest, LoadKeepsWhatItReadAndNamesWhatItCouldNot) {
  PutLoadFiles();
  {
    FormCATEGORYSETUP2024Z* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->state().horse_list, (std::vector<std::string>{"2017100001", "2017100002"}));
    EXPECT_TRUE(w->state().horse_list_ok);
    EXPECT_EQ(w->state().female_lines.mare_count(), 2);
    for (const SurfaceDef& d : kSurfaces) EXPECT_TRUE(w->state().model.loaded(d.surface));
    EXPECT_EQ(w->state().factor_buffer, NewFactorRecordBuffer());
    EXPECT_EQ(MessageBoxCount(), 0);
  }
  // Missing horse list, a female-line file cut inside mare 2, a missing
  // dirt count file and a short turf total: four message boxes, each
  // naming its file; the window opens all the same.
  std::filesystem::remove(P("KETTONUM20200101.dat"));
  const std::string fl = Mare("0000000001") + Mare("0000000002");
  Put("FL20200101.dat", fl.substr(0, fl.size() - 30));
  std::filesystem::remove(P("OPTION1N/KV7DirtTotalData201401N2018.dat"));
  Put("OPTION1N/KV7SibaTotalData201401N2018.dat", "0\r\n0\r\n");
  capture_->Clear();
  FormCATEGORYSETUP2024Z* w = Open();
  ASSERT_NE(w, nullptr);
  const std::vector<std::string>& lines = capture_->lines();
  ASSERT_EQ(lines.size(), 4u);
  const char* kNamed[] = {"KETTONUM20200101.dat", "FL20200101.dat",
                          "OPTION1N/KV7SibaTotalData201401N2018.dat",
                          "OPTION1N/KV7DirtTotalData201401N2018.dat"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].rfind("MessageBox: ", 0), 0u);
    EXPECT_NE(lines[i].find(P(kNamed[i])), std::string::npos) << lines[i];
  }
  EXPECT_FALSE(w->state().horse_list_ok);
  EXPECT_EQ(w->state().female_lines.mare_count(), 1);
  EXPECT_FALSE(w->state().model.loaded(Surface::kTurf));
  EXPECT_FALSE(w->state().model.loaded(Surface::kDirt));
  EXPECT_TRUE(w->state().model.loaded(Surface::kSteeplechase));
  // 抽出 refuses while the horse list could not be read.
  ASSERT_TRUE(w->Type("Text1", "202001").ok());
  ASSERT_TRUE(w->Press("Option1").ok());
  ASSERT_TRUE(w->Press("Command1").ok());
  EXPECT_EQ(w->Text("Text1"), "202001");
  EXPECT_FALSE(std::filesystem::exists(P("SIBA202001N.dat")));
}

// Each window keeps its own state: the surface of the last extraction.
TEST_F(CategoryWindowTest, ExtractionFromTheControlsPerWindow) {
  PutLoadFiles();
  Put("UMAGOTOEXSETUP/2017100001EX.dat", TestRun({{ex::kTrackCode, "24"}}));
  Put("UMAGOTOEXSETUP/2017100002EX.dat", TestRun());
  FormCATEGORYSETUP2024Z* a = Open();
  FormCATEGORYSETUP2024Z* b = Open();
  ASSERT_TRUE(a->Type("Text1", "202001").ok());
  ASSERT_TRUE(a->Press("Option2").ok());
  ASSERT_TRUE(a->Press("Command1").ok());
  EXPECT_EQ(a->Text("Text1"), "終わり");
  EXPECT_EQ(Get("DIRT202001N.dat"), "\"2017100001\"\r\n");
  // The completion text is no period: typed again, and no option set, the
  // window extracts dirt again.
  ASSERT_TRUE(a->Press("Command1").ok());
  EXPECT_EQ(MessageBoxCount(), 1);
  ASSERT_TRUE(a->Select("Option2", "False").ok());
  ASSERT_TRUE(a->Type("Text1", "202002").ok());
  ASSERT_TRUE(a->Press("Command1").ok());
  EXPECT_EQ(a->Text("Text1"), "終わり");
  EXPECT_TRUE(std::filesystem::exists(P("DIRT202002N.dat")));
  // The other window chose nothing yet.
  ASSERT_TRUE(b->Type("Text1", "202001").ok());
  ASSERT_TRUE(b->Press("Command1").ok());
  EXPECT_EQ(b->Text("Text1"), "202001");
  EXPECT_EQ(MessageBoxCount(), 2);
  EXPECT_EQ(b->state().surface_number, 0);
}

// The factor buttons run their surface's step on the window's state.
TEST_F(CategoryWindowTest, FactorButtonsWriteTheirSurfacesFiles) {
  PutLoadFiles();
  Put("OPTION1N/KV7ShogTotalData201401N2018.dat", "0\r\n");  // short: no steeplechase model
  Put("UMAGOTOEXSETUP/2017100001EX.dat", TestRun() + TestRun({{ex::kTrackCode, "24"}}));
  Put("UMAGOTOEXSETUP/2017100002EX.dat", "");
  for (const SurfaceDef& d : kSurfaces) Put(std::string(d.factor_list), "\"2017100001\"\r\n");
  FormCATEGORYSETUP2024Z* w = Open();
  const int boxes = MessageBoxCount();  // the model that could not be read
  ASSERT_TRUE(w->Press("Command2").ok());
  EXPECT_EQ(w->Text("Text1"), "芝終わり");
  EXPECT_EQ(std::filesystem::file_size(P("SIBAITEM202001N2024.dat")), 199u);
  ASSERT_TRUE(w->Press("Command3").ok());
  EXPECT_EQ(w->Text("Text1"), "ダート終わり");
  EXPECT_EQ(std::filesystem::file_size(P("DIRTITEM202001N2024.dat")), 199u);
  EXPECT_EQ(w->state().record_counter, 1);
  EXPECT_EQ(w->state().factor_buffer.substr(0, 199), Get("DIRTITEM202001N2024.dat"));
  // Missing statistics files are named after the completion text.
  EXPECT_GT(MessageBoxCount(), boxes);
  const int before = MessageBoxCount();
  ASSERT_TRUE(w->Press("Command4").ok());
  EXPECT_NE(w->Text("Text1"), "障害終わり");
  EXPECT_EQ(MessageBoxCount(), before + 1);
  EXPECT_FALSE(std::filesystem::exists(P("SHOGITEM202001N2024.dat")));
}

// A factor file of one code per record in field 5, the other fields "c".
std::string FactorFileOf(const std::vector<std::string>& codes) {
  std::string file;
  for (const std::string& code : codes) {
    std::string record = NewFactorRecordBuffer();
    PutFactorField(&record, kAgariKeyField, "6260869");
    PutFactorField(&record, kPaceKeyField, "6000000");
    PutFactorField(&record, kSohaKeyField, "6095238");
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      PutFactorField(&record, FactorSlotOf(j).field, j == 5 ? code : "c");
    }
    record.replace(kFactorCrLfField.offset, 2, "\r\n");
    file += record;
  }
  return file;
}

TEST_F(CategoryWindowTest, CategorisationButtonsWriteTheFilesAndFillTheGrid) {
  PutLoadFiles();
  Put("SIBAITEM202001N2024.dat", FactorFileOf({"1", "2", "2", "3"}));
  Put("DIRTITEM202001N2024.dat", FactorFileOf({"x", "x"}));
  FormCATEGORYSETUP2024Z* w = Open();
  GridControl g = w->Grid("ItemCategoryFG");
  EXPECT_EQ(g.rows(), 5701);
  EXPECT_EQ(g.cols(), 61);
  EXPECT_EQ(g.Text(0, 0), "") << "empty before the first run";

  ASSERT_TRUE(w->Press("Command5").ok());
  EXPECT_EQ(w->Text("Text1"), "Text1") << "no completion text";
  EXPECT_EQ(MessageBoxCount(), 0);
  EXPECT_EQ(Get("KV7SibaTotalData202001N2024.dat").substr(0, 6), "4,30\r\n");
  EXPECT_EQ(g.Text(0, 0), "芝IC");
  EXPECT_EQ(g.Text(0, 9), "(5)平賞/R");
  EXPECT_EQ(g.Text(0, 10), "(5)n");
  EXPECT_EQ(g.Text(1, 9), "2    ");
  EXPECT_EQ(g.Text(1, 10), "2");
  EXPECT_EQ(g.Text(3, 9), "1    ");

  // Dirt after turf in the same window: its own files and categories, and
  // no turf category left under the new corner.
  ASSERT_TRUE(w->Press("Command6").ok());
  EXPECT_EQ(Get("KV7DirtTotalData202001N2024.dat").substr(0, 6), "2,30\r\n");
  std::string thirty_twos;
  for (int j = 0; j < kFactorSlotCount; ++j) thirty_twos += "2\r\n";
  EXPECT_EQ(Get("DirtItemCategoryCount202001N2024.dat"), thirty_twos);
  EXPECT_EQ(g.Text(0, 0), "ダIC");
  EXPECT_EQ(g.Text(1, 9), "x    ");
  EXPECT_EQ(g.Text(2, 9), "");
  EXPECT_EQ(g.Text(3, 10), "");
  EXPECT_EQ(w->state().categories.CategoryCount(5), 1);
  EXPECT_EQ(w->state().record_counter, 2);

  // A step that fails shows its message and leaves the grid as it was.
  std::filesystem::create_directory(P("KV7ShogTotalData202001N2024.dat"));
  ASSERT_TRUE(w->Press("Command7").ok());
  EXPECT_EQ(MessageBoxCount(), 1);
  EXPECT_NE(w->Text("Text1").find("KV7ShogTotalData202001N2024.dat"), std::string::npos);
  EXPECT_EQ(g.Text(0, 0), "ダIC");
}

}  // namespace
}  // namespace orvan
