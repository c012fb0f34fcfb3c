#include "ui/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>

#include "ui/application.h"
#include "ui/headless_output.h"
#include "ui/testing_windows.h"
#include "ui/window_yield.h"

namespace orvan {
namespace {

using testing_windows::FormDialog;
using testing_windows::FormTest;
using testing_windows::kTestWindow;

class WindowTest : public ::testing::Test {
 protected:
  // Needed before any window is made, since the Window constructor aborts without an application.
  void SetUp() override { EnsureApplication(); }
  // The open list outlives a test, so a window left over would count in the next one. Handlers may
  // hold references to locals of the finished test; unloading stops the timers before the event
  // loop can call them again.
  void TearDown() override {
    Window::UnloadAll();
    EXPECT_EQ(Window::OpenCount(), 0);
  }
};

TEST_F(WindowTest, RendersEveryControlKindAtItsTableSize) {
  FormTest* w = Window::Open<FormTest>();
  ASSERT_NE(w, nullptr);
  QPixmap shot = w->widget()->grab();
  // 6000 by 5100 twips give 400 by 340 pixels.
  EXPECT_EQ(shot.width(), kTestWindow.width / 15);
  EXPECT_EQ(shot.height(), kTestWindow.height / 15);
  EXPECT_EQ(w->widget()->windowTitle().toStdString(), "テスト窓");

  for (const ControlDef& def : kTestWindow.controls) {
    SCOPED_TRACE(std::string(def.name));
    // data() can serve as a C string here because the names in the table are literals.
    QWidget* c = w->widget()->findChild<QWidget*>(QString::fromUtf8(def.name.data()));
    if (def.kind == ControlKind::kTimer) {
      EXPECT_EQ(c, nullptr);  // a timer is not drawn
      continue;
    }
    ASSERT_NE(c, nullptr);
    // Mapped to the window because an option button's own position counts from its frame: Option1
    // sits at 8, 16 in Frame1 but at 208, 56 in the window, which is what the table gives.
    const QPoint at = c->mapTo(w->widget(), QPoint(0, 0));
    EXPECT_EQ(at, QPoint(def.left / 15, def.top / 15));
    EXPECT_EQ(c->size(), QSize(def.width / 15, def.height / 15));
  }
  // Captions as the table gives them.
  EXPECT_EQ(w->Text("Command1"), "計算");
  EXPECT_EQ(w->Text("Text1"), "Text1");
  EXPECT_EQ(w->Text("Text2"), "終了");
  EXPECT_EQ(w->Text("Label1"), "抽出期間(例　200101->201401）から");
  EXPECT_EQ(w->Text("Frame1"), "コース選択");
  EXPECT_EQ(w->Text("Option2"), "ダート");

  // The window font has the Japanese glyphs the captions need.
  QFontMetrics metrics(QApplication::font());
  for (char32_t ch : std::u32string_view(U"芝計算抽出期間終了")) {
    EXPECT_TRUE(metrics.inFontUcs4(ch)) << uint32_t(ch);
  }

  // The values from here on are not checked; they fill the picture saved at the end.
  w->Grid("Grid1").SetCols(3);
  w->Grid("Grid1").SetText(0, 1, "前 1走");
  w->Grid("Grid1").SetText(1, 0, "レコードスペック");
  w->Grid("Grid1").SetText(1, 1, "SE");
  w->List("List1").AddItem("1234567890EX.dat");
  w->ProgressBar("ProgressBar1").SetMax(4);
  w->ProgressBar("ProgressBar1").SetValue(3);
  w->SetValue("Option1", true);
  ASSERT_TRUE(w->widget()->grab().save("/tmp/orvan_ui_form_test.png"));
}

TEST_F(WindowTest, OptionButtonsFormOneExclusiveGroupPerFrameNoneSetAtFirst) {
  FormTest* w = Window::Open<FormTest>();
  for (const char* o : {"Option1", "Option2", "Option3", "Option4"}) EXPECT_FALSE(w->Value(o)) << o;

  ASSERT_TRUE(w->Press("Option1").ok());
  ASSERT_TRUE(w->Select("Frame2", "平地").ok());  // by caption
  EXPECT_TRUE(w->Value("Option1"));
  EXPECT_TRUE(w->Value("Option4"));

  ASSERT_TRUE(w->Select("Frame1", "Option2").ok());  // by name
  EXPECT_FALSE(w->Value("Option1"));
  EXPECT_TRUE(w->Value("Option2"));
  EXPECT_TRUE(w->Value("Option4"));  // the other frame is untouched

  // Needs SetValue, since clicking an option button that is already set leaves it set.
  w->SetValue("Option2", false);  // none set again
  EXPECT_FALSE(w->Value("Option1"));
  EXPECT_FALSE(w->Value("Option2"));
  EXPECT_FALSE(w->Select("Frame1", "障害").ok());  // an option of the other frame
}

TEST_F(WindowTest, ListBoxClickHandsTheItemTextToItsHandler) {
  FormTest* w = Window::Open<FormTest>();
  std::vector<std::string> clicked;
  w->OnItemClick("List1", [&](const std::string& item) { clicked.push_back(item); });
  w->List("List1").AddItem("1234567890EX.dat");
  w->List("List1").AddItem("芝EX.dat");
  EXPECT_EQ(w->List("List1").count(), 2);
  EXPECT_EQ(w->List("List1").Item(1), "芝EX.dat");
  // One past the last item reads as empty text.
  EXPECT_EQ(w->List("List1").Item(2), "");

  // Selected in the reverse of row order, so the recorded texts can be seen to follow the clicks
  // and not the list.
  ASSERT_TRUE(w->Select("List1", "芝EX.dat").ok());
  ASSERT_TRUE(w->Select("List1", "1234567890EX.dat").ok());
  EXPECT_EQ(clicked, (std::vector<std::string>{"芝EX.dat", "1234567890EX.dat"}));
  // A list box's text is its selected item, here the one selected last.
  EXPECT_EQ(w->Text("List1"), "1234567890EX.dat");
  EXPECT_FALSE(w->Select("List1", "none").ok());
}

TEST_F(WindowTest, GridKeepsRemainingCellsAndRefusesWritesOutsideIt) {
  FormTest* w = Window::Open<FormTest>();
  GridControl g = w->Grid("Grid1");
  EXPECT_EQ(g.rows(), 2);
  EXPECT_EQ(g.cols(), 2);
  EXPECT_EQ(g.fixed_rows(), 1);
  EXPECT_EQ(g.fixed_cols(), 1);

  g.SetRows(129);
  g.SetCols(11);
  // Index 10 is the last of 11 columns, as 128 below is the last of 129 rows.
  ASSERT_TRUE(g.SetText(0, 10, "前 10走"));
  ASSERT_TRUE(g.SetText(128, 0, "取引価格（円）"));
  ASSERT_TRUE(g.SetText(5, 3, "  x  "));  // blanks are kept
  ASSERT_TRUE(g.SetColWidth(0, 2000));
  ASSERT_TRUE(g.SetColWidth(3, 1500));

  g.SetCols(4);  // fewer columns: those beyond go, the rest keep texts and widths
  EXPECT_EQ(g.Text(0, 10), "");
  EXPECT_EQ(g.Text(128, 0), "取引価格（円）");
  EXPECT_EQ(g.Text(5, 3), "  x  ");
  // Widths are kept in whole pixels: 2000 twips are 133 pixels and read back as 1995, while 1500
  // is exactly 100 and comes back unchanged.
  EXPECT_EQ(g.ColWidth(0), 2000 / 15 * 15);
  EXPECT_EQ(g.ColWidth(3), 1500);

  // Row 129 and column 4 are each one past the end; a refused write returns false and does not
  // enlarge the grid.
  EXPECT_FALSE(g.SetText(129, 0, "x"));
  EXPECT_FALSE(g.SetText(0, 4, "x"));
  EXPECT_FALSE(g.SetText(-1, 0, "x"));
  EXPECT_FALSE(g.SetColWidth(4, 1500));
  g.SetCols(11);  // columns come back empty
  EXPECT_EQ(g.Text(0, 10), "");
}

TEST_F(WindowTest, GridBatchShowsItsWritesAtOnceAtItsEnd) {
  FormTest* w = Window::Open<FormTest>();
  GridControl g = w->Grid("Grid1");
  g.SetRows(10);
  g.SetCols(5);
  QAbstractItemModel* model = w->widget()->findChild<QTableView*>("Grid1")->model();
  std::vector<std::pair<QModelIndex, QModelIndex>> announced;
  QObject::connect(model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) {
                     announced.push_back({a, b});
                   });
  {
    GridControl::Batch batch(g);
    ASSERT_TRUE(g.SetText(2, 1, "芝IC"));
    ASSERT_TRUE(g.SetText(7, 3, "x"));
    EXPECT_FALSE(g.SetText(10, 0, "outside"));
    EXPECT_EQ(g.Text(2, 1), "芝IC") << "readable inside the batch";
    GridControl::Batch inner(g);  // batches nest
    ASSERT_TRUE(g.SetText(4, 4, "y"));
    EXPECT_TRUE(announced.empty());
  }
  // One block from the first to the last cell written.
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].first, model->index(2, 1));
  EXPECT_EQ(announced[0].second, model->index(7, 4));
  EXPECT_EQ(model->data(model->index(2, 1), Qt::DisplayRole).toString().toStdString(), "芝IC");
  g.SetText(1, 1, "z");  // outside a batch: at once
  EXPECT_EQ(announced.size(), 2u);
}

TEST_F(WindowTest, ProgressBarKeepsValueWithinMinAndMax) {
  FormTest* w = Window::Open<FormTest>();
  ProgressBarControl bar = w->ProgressBar("ProgressBar1");
  EXPECT_EQ(bar.max(), 100);
  bar.SetMax(345);
  bar.SetMin(0);
  bar.SetValue(0);
  bar.SetValue(12);
  EXPECT_EQ(bar.value(), 12);
  // Values out of range are clamped, not refused: 400 becomes 345, lowering the maximum to 10
  // pulls the value down with it, and -3 becomes 0.
  bar.SetValue(400);
  EXPECT_EQ(bar.value(), 345);
  bar.SetMax(10);
  EXPECT_EQ(bar.value(), 10);
  bar.SetValue(-3);
  EXPECT_EQ(bar.value(), 0);
}

TEST_F(WindowTest, TextBoxChangesByCodeAreReportedTypedTextAndCaptionsAreNot) {
  HeadlessCapture capture;
  FormTest* w = Window::Open<FormTest>();
  w->SetText("Text1", "RA 終わり  5");
  w->SetText("Text2", "終了");
  w->SetText("Text1", "RA 終わり  5");  // every setting is a change to report
  w->SetText("Label1", "12 / 345");
  w->SetText("Command1", "再計算");
  ASSERT_TRUE(w->Type("Text1", "202001").ok());
  EXPECT_EQ(w->Text("Text1"), "202001");
  EXPECT_EQ(w->Text("Label1"), "12 / 345");
  // Six changes leave three lines: the two captions and the typed text are absent, while the
  // repeated text appears twice.
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"FormTest.Text1: RA 終わり  5", "FormTest.Text2: 終了",
                                      "FormTest.Text1: RA 終わり  5"}));
}

// A one-line text box too narrow for its text shows the text's start: the
// beginning of a failure says what failed.
TEST_F(WindowTest, AOneLineTextBoxShowsTheStartOfALongText) {
  FormTest* w = Window::Open<FormTest>();
  const std::string text =
      "エラー: /home/user/ORVANPROJECT/RA20200101.dat: No such file or directory (1 failure)";
  auto* edit = w->widget()->findChild<QLineEdit*>("Text1");
  ASSERT_NE(edit, nullptr);
  ASSERT_GT(edit->fontMetrics().horizontalAdvance(QString::fromStdString(text)), edit->width());
  w->SetText("Text1", text);
  EXPECT_EQ(w->Text("Text1"), text);
  EXPECT_EQ(edit->cursorPosition(), 0);
  // What it shows: the start, drawn as a box holding only the start is.
  QCoreApplication::processEvents();
  const QImage shown = edit->grab().toImage();
  w->SetText("Text1", "エラー: /home/user/");
  QCoreApplication::processEvents();
  const QImage start = edit->grab().toImage();
  const int left = edit->fontMetrics().horizontalAdvance(QStringLiteral("エラー: /home"));
  EXPECT_EQ(shown.copy(0, 0, left, shown.height()), start.copy(0, 0, left, start.height()));
}

TEST_F(WindowTest, ModalDialogWithTenMillisecondTimerClosesItselfAndHandsBackItsResult) {
  HeadlessCapture capture;  // acknowledges the dialog's message box
  FormTest* owner = Window::Open<FormTest>();
  // Blocks while the 10 ms tick fires, shows its box and calls Unload(7).
  EXPECT_EQ(owner->ShowModal<FormDialog>(), 7);
  EXPECT_EQ(Window::FindOpen("FormDialog"), nullptr);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"MessageBox: 閉じる"}));
  // One box means that one tick ran: the dialog stops its timer before showing it.
  EXPECT_EQ(MessageBoxCount(), 1);
}

// Acknowledges every message box that shows, and notes its text and the
// window it stands over.
class MessageBoxWatcher {
 public:
  struct Seen {
    std::string text;
    QWindow* owner;
  };

  MessageBoxWatcher() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible()) continue;
        seen.push_back({box->text().toStdString(), box->windowHandle()->transientParent()});
        box->accept();
      }
    });
    timer_.start(1);
  }

  std::vector<Seen> seen;

 private:
  QTimer timer_;
};

// A dialog that refuses to open.
class RefusingDialog : public Window {
 public:
  RefusingDialog() : Window(testing_windows::kDialogWindow) {}

 protected:
  Status Load() override { return Status::NotFound("/data/KETTONUM20200101.dat", "missing"); }
};

// Opens its dialogs from its handlers, as a window does.
class DialogOpener : public Window {
 public:
  DialogOpener() : Window(kTestWindow) {
    OnClick("Command1", [this] { result = ShowModal<FormDialog>(); });
    OnClick("Option1", [this] { result = ShowModal<RefusingDialog>(); });
  }
  int result = 0;
};

// Shown with its owner: the progress dialog and every message box stand
// over the window that opened them, as dialogs, not as windows of their own.
TEST_F(WindowTest, DialogsAndMessageBoxesStandOverTheirOwner) {
  MessageBoxWatcher boxes;
  DialogOpener* owner = Window::Open<DialogOpener>();
  QWindow* owner_window = owner->widget()->windowHandle();
  ASSERT_NE(owner_window, nullptr);

  // The dialog's message box (shown from its timer) stands over the dialog.
  QWindow* dialog_window = nullptr;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    Window* d = Window::FindOpen("FormDialog");
    if (d == nullptr || dialog_window != nullptr) return;
    EXPECT_EQ(d->widget()->windowType(), Qt::Dialog);
    EXPECT_TRUE(d->widget()->isModal());
    dialog_window = d->widget()->windowHandle();
    ASSERT_NE(dialog_window, nullptr);
    EXPECT_EQ(dialog_window->transientParent(), owner_window);
  });
  probe.start(0);
  ASSERT_TRUE(owner->Press("Command1").ok());
  probe.stop();
  EXPECT_EQ(owner->result, 7);
  ASSERT_NE(dialog_window, nullptr);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "閉じる");
  EXPECT_EQ(boxes.seen[0].owner, dialog_window);

  // A dialog that refuses to open: its message stands over the opener.
  ASSERT_TRUE(owner->Press("Option1").ok());
  EXPECT_EQ(owner->result, -1);
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[1].text, "/data/KETTONUM20200101.dat: missing");
  EXPECT_EQ(boxes.seen[1].owner, owner_window);

  // A window's own message box stands over it; once it has closed itself
  // (its handler still running), over the window still on screen.
  FormTest* other = Window::Open<FormTest>();
  QWindow* other_window = other->widget()->windowHandle();
  other->OnClick("Command1", [other] {
    other->MessageBox("三");
    other->Unload();
    other->MessageBox("四");
  });
  ASSERT_TRUE(other->Press("Command1").ok());
  ASSERT_EQ(boxes.seen.size(), 4u);
  EXPECT_EQ(boxes.seen[2].owner, other_window);
  EXPECT_EQ(boxes.seen[3].owner, owner_window);
}

// Uses FormTest's table, so its window name is FormTest too. The log belongs to the test because a
// refused window is destroyed before Open returns and could not be asked afterwards.
class LoadProbe : public Window {
 public:
  LoadProbe(bool refuse, std::vector<std::string>* log)
      : Window(kTestWindow), refuse_(refuse), log_(log) {}

 protected:
  Status Load() override {
    log_->push_back(widget()->isVisible() ? "load while shown" : "load before shown");
    // The two parts come back joined by a colon in the message box that the test expects.
    if (refuse_) return Status::NotFound("/data/KETTONUM20200101.dat", "missing");
    return Status::OK();
  }

 private:
  bool refuse_;
  std::vector<std::string>* log_;
};

TEST_F(WindowTest, LoadRunsBeforeTheWindowIsShownAndCanRefuseWithAMessage) {
  HeadlessCapture capture;
  std::vector<std::string> log;
  Window* w = Window::Open<LoadProbe>(false, &log);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->widget()->isVisible());
  // Refused: Load adds a second log entry, but the count stays at the one window opened before.
  EXPECT_EQ(Window::Open<LoadProbe>(true, &log), nullptr);
  EXPECT_EQ(Window::OpenCount(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"load before shown", "load before shown"}));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"MessageBox: /data/KETTONUM20200101.dat: missing"}));
}

TEST_F(WindowTest, SeveralWindowsOfOneKindTheNewestIsFound) {
  FormTest* a = Window::Open<FormTest>();
  FormTest* b = Window::Open<FormTest>();
  EXPECT_EQ(Window::OpenCount(), 2);
  EXPECT_EQ(Window::FindOpen("FormTest"), b);
  // Called outside any handler, so b is destroyed at once; below it serves only as an address for
  // IsOpen to compare.
  b->Unload();
  EXPECT_EQ(Window::FindOpen("FormTest"), a);
  EXPECT_FALSE(Window::IsOpen(b));
  a->SetText("Text1", "still here");
  EXPECT_EQ(a->Text("Text1"), "still here");
}

// Two windows, each with a step button. Step A yields until the click on B
// (posted from a timer) has come and gone; B must not start meanwhile.
TEST_F(WindowTest, GuardRefusesASecondStepWhileAYieldingStepRunsAndLetsItStartAfterwards) {
  FormTest* a = Window::Open<FormTest>();
  FormTest* b = Window::Open<FormTest>();
  int b_runs = 0;
  bool b_clicked = false;
  bool plain_click_ran = false;
  int yields = 0;
  b->OnStep("Command1", [&](const YieldFn&) { ++b_runs; });
  a->OnClick("Option1", [&] { plain_click_ran = true; });  // not a step: runs during a yield
  a->OnStep("Command1", [&](const YieldFn& yield) {
    EXPECT_TRUE(StepGuard::Busy());
    // Fires only when the event loop gets a turn, which here means inside yield().
    QTimer::singleShot(0, [&] {
      // Press succeeds although the guard drops the step, because it reports the delivery of the
      // click; b_runs staying 0 shows that the step did not run.
      EXPECT_TRUE(b->Press("Command1").ok());
      EXPECT_TRUE(a->Press("Command1").ok());  // itself, too
      EXPECT_TRUE(a->Press("Option1").ok());
      b_clicked = true;
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!b_clicked && std::chrono::steady_clock::now() < give_up) {
      yield();
      ++yields;
    }
  });
  // Returns only when the step has ended, so the results can be checked straight away.
  ASSERT_TRUE(a->Press("Command1").ok());
  EXPECT_TRUE(b_clicked);
  EXPECT_TRUE(plain_click_ran);
  EXPECT_EQ(b_runs, 0);
  EXPECT_FALSE(StepGuard::Busy());
  // Throttled: many yields, few event passes; at least the loop spun.
  EXPECT_GT(yields, 0);

  // The guard is free again, so the same click that was dropped before now runs its step.
  ASSERT_TRUE(b->Press("Command1").ok());
  EXPECT_EQ(b_runs, 1);
}

// The user closes a window while its own step yields: the step goes on to
// its end on the closed window, which is destroyed only afterwards.
TEST_F(WindowTest, WindowClosedDuringItsYieldingStepLivesUntilTheStepEnds) {
  HeadlessCapture capture;
  FormTest* a = Window::Open<FormTest>();
  bool closed = false;
  a->OnStep("Command1", [&](const YieldFn& yield) {
    QTimer::singleShot(0, [&] {
      // Reaches CloseBox, which unloads the window while its step still counts as running: busy_
      // goes from 1 to 2 and back to 1, so nothing is destroyed yet.
      a->widget()->close();  // the close box
      closed = true;
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < give_up) yield();
    EXPECT_FALSE(Window::IsOpen(a));
    a->SetText("Text1", "終わり");  // the window object is still there
  });
  ASSERT_TRUE(a->Press("Command1").ok());
  EXPECT_TRUE(closed);
  EXPECT_EQ(Window::OpenCount(), 0);
  // Frees the window now instead of waiting for the queued sweep; a must not be used from here on.
  Window::DestroyUnloaded();
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"FormTest.Text1: 終わり"}));
}

TEST_F(WindowTest, TimerTicksAtItsIntervalAndNeverInsideItsOwnHandler) {
  FormTest* w = Window::Open<FormTest>();
  TimerControl t = w->Timer("Timer1");
  EXPECT_TRUE(t.enabled());
  EXPECT_EQ(t.interval(), 0);
  int ticks = 0, depth = 0, max_depth = 0;
  // Each run lasts 30 ms against an interval of 1 ms, so further ticks fall due while it is
  // running. None may start inside it, which keeps depth at 1.
  w->OnTimer("Timer1", [&] {
    ++ticks;
    max_depth = std::max(max_depth, ++depth);
    // The handler itself gives the loop turns for a while.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents();
    --depth;
    // The third tick stops the timer, which also ends the wait loop below.
    if (ticks == 3) w->Timer("Timer1").SetEnabled(false);
  });
  // Set once the handler is in place, since a tick without a handler is lost.
  t.SetInterval(1);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (t.enabled() && std::chrono::steady_clock::now() < give_up) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(max_depth, 1);
}

}  // namespace
}  // namespace orvan
