// Windows for the window layer's own tests: FormTest holds one control of
// every kind (Japanese captions included); FormMain, FormChild and
// FormDialog exercise the handlers, the window set and the headless driver.
#ifndef ORVAN_UI_TESTING_WINDOWS_H_
#define ORVAN_UI_TESTING_WINDOWS_H_

#include <string>

#include "ui/window.h"

namespace orvan::testing_windows {

// Places and sizes are in twips, 15 to the pixel, and each is a multiple of 15, so no size loses a
// fraction: 1575 becomes 105. The option buttons lie wholly within a frame's rectangle, which is
// what makes them its children: Option1 spans 3120 to 4455 across and 840 to 1215 down, inside
// Frame1's 3000 to 4575 and 600 to 2055. Moving one past an edge takes it out of its frame's
// exclusive group.
inline constexpr ControlDef kTestControls[] = {
    {"Command1", ControlKind::kButton, "計算", 120, 120, 1575, 495},
    {"Text1", ControlKind::kTextBox, "Text1", 120, 720, 1575, 375},
    {"Text2", ControlKind::kMultiLineTextBox, "終了", 120, 1200, 2655, 1215},
    {"Label1", ControlKind::kLabel, "抽出期間(例　200101->201401）から", 1920, 120, 3495, 255},
    {"Frame1", ControlKind::kFrame, "コース選択", 3000, 600, 1575, 1455},
    {"Option1", ControlKind::kOptionButton, "芝", 3120, 840, 1335, 375},
    {"Option2", ControlKind::kOptionButton, "ダート", 3120, 1320, 1335, 375},
    {"Frame2", ControlKind::kFrame, "Frame2", 4680, 600, 1215, 1455},
    {"Option3", ControlKind::kOptionButton, "障害", 4800, 840, 975, 375},
    {"Option4", ControlKind::kOptionButton, "平地", 4800, 1320, 975, 375},
    {"List1", ControlKind::kListBox, "", 120, 2640, 2415, 1500},
    {"Grid1", ControlKind::kGrid, "", 2760, 2640, 3135, 1500},
    {"ProgressBar1", ControlKind::kProgressBar, "", 120, 4320, 2895, 495},
    {"Timer1", ControlKind::kTimer, "", 0, 0, 0, 0},
};
inline constexpr WindowDef kTestWindow{"FormTest", "テスト窓", 6000, 5100, kTestControls};

// Registers no handlers and has no Load of its own, so a test starts from the bare table and
// attaches what it needs.
class FormTest : public Window {
 public:
  FormTest() : Window(kTestWindow) {}
};

// A dialog that closes itself on the first tick of its 10 ms timer and
// hands back 7, showing a message box on the way.
inline constexpr ControlDef kDialogControls[] = {
    {"ProgressBar1", ControlKind::kProgressBar, "", 720, 120, 2895, 495},
    {"Command1", ControlKind::kButton, "キャンセル", 3840, 240, 1455, 375},
    {"Label1", ControlKind::kLabel, "Label1", 360, 720, 4695, 375},
    {"Timer1", ControlKind::kTimer, "", 0, 0, 0, 0},
};
inline constexpr WindowDef kDialogWindow{"FormDialog", "ダウンロード", 5505, 1125, kDialogControls};

class FormDialog : public Window {
 public:
  FormDialog() : Window(kDialogWindow) {
    // The timer is stopped before the message box, since more ticks could otherwise fall due while
    // the box waits. Unload comes last: it hands 7 to ShowModal, but the object outlives this
    // handler because the tick still counts as running.
    OnTimer("Timer1", [this] {
      ++ticks;
      Timer("Timer1").SetEnabled(false);
      ProgressBar("ProgressBar1").SetValue(1);
      MessageBox("閉じる");
      Unload(7);
    });
    // Cancel gives -1, the same result ShowModal returns when Load refuses.
    OnClick("Command1", [this] { Unload(-1); });
  }
  int ticks = 0;

 protected:
  // With a maximum of 1, the tick's SetValue(1) fills the bar.
  Status Load() override {
    ProgressBar("ProgressBar1").SetMax(1);
    Timer("Timer1").SetInterval(10);
    Timer("Timer1").SetEnabled(true);
    return Status::OK();
  }
};

inline constexpr ControlDef kChildControls[] = {
    {"Command1", ControlKind::kButton, "子", 120, 120, 1575, 495},
    {"Text1", ControlKind::kTextBox, "Text1", 120, 720, 1575, 375},
};
inline constexpr WindowDef kChildWindow{"FormChild", "子窓", 3000, 1500, kChildControls};

class FormChild : public Window {
 public:
  // The id tells the children apart: the first one opened by a FormMain writes "child 1".
  explicit FormChild(int id) : Window(kChildWindow), id_(id) {
    OnClick("Command1", [this] { SetText("Text1", "child " + std::to_string(id_)); });
  }

 private:
  int id_;
};

inline constexpr ControlDef kMainControls[] = {
    {"Command1", ControlKind::kButton, "終了", 120, 120, 1575, 495},
    {"Command2", ControlKind::kButton, "二つ", 120, 720, 1575, 495},
    {"Command3", ControlKind::kButton, "子窓", 120, 1320, 1575, 495},
    {"Command4", ControlKind::kButton, "ダイアログ", 120, 1920, 1575, 495},
    {"Command5", ControlKind::kButton, "写す", 120, 2520, 1575, 495},
    {"Command6", ControlKind::kButton, "どれ", 120, 3120, 1575, 495},
    {"Command7", ControlKind::kButton, "閉じる", 120, 3720, 1575, 495},
    {"Text1", ControlKind::kTextBox, "Text1", 2040, 120, 2295, 375},
    {"Text2", ControlKind::kTextBox, "Text2", 2040, 600, 2295, 375},
    {"List1", ControlKind::kListBox, "", 2040, 1080, 2295, 975},
    {"Frame1", ControlKind::kFrame, "コース選択", 2040, 2160, 2295, 1455},
    {"Option1", ControlKind::kOptionButton, "芝", 2160, 2400, 1335, 375},
    {"Option2", ControlKind::kOptionButton, "ダート", 2160, 2880, 1335, 375},
};
inline constexpr WindowDef kMainWindow{"FormMain", "メイン", 4500, 4500, kMainControls};

class FormMain : public Window {
 public:
  FormMain() : Window(kMainWindow) {
    OnStep("Command1", [this](const YieldFn&) { SetText("Text1", "終了"); });
    OnClick("Command2", [this] {
      MessageBox("一");
      MessageBox("二");
    });
    OnClick("Command3", [this] { Window::Open<FormChild>(++children_); });
    // The step guard is held until the dialog closes, so other step buttons do nothing meanwhile;
    // the dialog's own handlers still run because they are a plain tick and a plain click. Text1
    // ends as "7" after the tick or "-1" after Cancel.
    OnStep("Command4",
           [this](const YieldFn&) { SetText("Text1", std::to_string(ShowModal<FormDialog>())); });
    OnClick("Command5", [this] { SetText("Text1", Text("Text2")); });
    OnClick("Command6", [this] {
      // Option1 and Option2 share Frame1, so at most one is set; "none" is the answer before
      // either is clicked.
      SetText("Text1", Value("Option1") ? "Option1" : Value("Option2") ? "Option2" : "none");
    });
    OnClick("Command7", [this] { Unload(); });
    OnItemClick("List1", [this](const std::string& item) { SetText("Text1", item); });
  }

 protected:
  Status Load() override {
    List("List1").AddItem("A");
    List("List1").AddItem("B");
    return Status::OK();
  }

 private:
  // Counts the children opened so far and does not go down when one closes, so one main window
  // does not give the same number twice.
  int children_ = 0;
};

}  // namespace orvan::testing_windows

#endif  // ORVAN_UI_TESTING_WINDOWS_H_
