// Window: the base of every window class of the programs (FormPelmora,
// ZEMF1SETUP20Z, ...). A window is built from its control table
// (control_table.h); the window class registers its handlers by control
// name and event in its constructor and reads and writes its controls by
// name. Open windows are owned by the layer: several of one kind may be
// open at once, and closing the last one ends the program.
//
//   class FormPelmora : public Window {
//    public:
//     FormPelmora() : Window(kFormPelmoraWindow) {
//       OnStep("Command1", [this](const YieldFn& yield) { ... SetText("Text1", "RA 終わり"); });
//       OnClick("Command9", [] { Window::Open<FormORVANEXPDSETUP2024Z>(); });
//     }
//   };
//
// Every setting of a text box's text goes through SetText, which the
// headless driver reports. Texts are UTF-8.
#ifndef ORVAN_UI_WINDOW_H_
#define ORVAN_UI_WINDOW_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/status.h"
#include "ui/control_handles.h"
#include "ui/control_table.h"
#include "ui/step_guard.h"

class QWidget;

namespace orvan {

class FormWidget;

class Window {
 public:
  // Builds the window's widgets (hidden). Needs a QApplication.
  explicit Window(const WindowDef& def);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- Opening and closing.

  // Runs the new window's Load and shows it without blocking. Returns the
  // window (owned by the layer), or null when Load refused: then its
  // message, if any, was shown in a message box and the window is gone.
  template <class T, class... Args>
  static T* Open(Args&&... args) {
    return static_cast<T*>(OpenWindow(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  static Window* OpenWindow(std::unique_ptr<Window> window);

  // Runs the dialog's Load and shows it modal, owned by this window; returns
  // when the dialog is unloaded, with the result it gave Unload (-1 when its
  // Load refused). Timers and other windows' repaints go on meanwhile.
  template <class T, class... Args>
  int ShowModal(Args&&... args) {
    return ShowModalWindow(std::make_unique<T>(std::forward<Args>(args)...));
  }
  int ShowModalWindow(std::unique_ptr<Window> dialog);

  // Hides the window and drops it from the open windows; a modal dialog's
  // ShowModal returns result. The object is destroyed as soon as none of
  // its handlers runs: do not use the window after its own handler returns.
  void Unload(int result = 0);
  bool unloaded() const { return unloaded_; }

  // ---- Controls by name. A name the table lacks, or a control of the wrong
  // kind, is a programming error and aborts with a message naming both.

  // Text box text (reported in headless mode), or the caption of a button,
  // label, frame or option button.
  void SetText(std::string_view control, std::string_view utf8);
  // Text box text, caption, or a list box's selected item.
  std::string Text(std::string_view control) const;
  // Option buttons: set or not.
  bool Value(std::string_view option) const;
  void SetValue(std::string_view option, bool set);
  void SetEnabled(std::string_view control, bool enabled);

  GridControl Grid(std::string_view name);
  ListBoxControl List(std::string_view name);
  ProgressBarControl ProgressBar(std::string_view name);
  TimerControl Timer(std::string_view name);

  // A message box with an OK button, owned by this window (by DialogOwner()
  // when this one is not on screen).
  void MessageBox(std::string_view utf8);

  // ---- Handlers, by control name and event.

  // Click of a button or option button.
  void OnClick(std::string_view control, std::function<void()> handler);
  // Click of a list box item: the handler gets the item's text.
  void OnItemClick(std::string_view list, std::function<void(const std::string& item)> handler);
  // Tick of a timer.
  void OnTimer(std::string_view timer, std::function<void()> handler);
  // A step button: the click runs the step under StepGuard (ignored while
  // any step runs, in any window) and hands it the window yield.
  void OnStep(std::string_view button, std::function<void(const YieldFn& yield)> step);
  // A list box whose item click is a step.
  void OnItemStep(std::string_view list,
                  std::function<void(const std::string& item, const YieldFn& yield)> step);

  // ---- What a user does, for the headless driver and tests: the same
  // paths as a real click or key press. Errors name the window and control.

  Status Press(std::string_view control);                        // button or option button
  Status Type(std::string_view control, std::string_view utf8);  // text box
  // List box: the first item with this text (selected, then its click).
  // Frame: its option button with this caption or name. Option button:
  // "True" or "False".
  Status Select(std::string_view control, std::string_view item);
  bool HasControl(std::string_view control) const;

  // ---- The set of open windows.

  const std::string& name() const { return name_; }
  // The newest open window of that name, or null.
  static Window* FindOpen(std::string_view name);
  static bool IsOpen(const Window* window);
  static int OpenCount();
  // Unloads every open window and destroys them (end of the program).
  static void UnloadAll();
  // Destroys unloaded windows none of whose handlers runs.
  static void DestroyUnloaded();
  // Whether the last window closing should end the main event loop.
  static void SetQuitWhenLastClosed(bool quit);

  // The top-level widget, e.g. for QWidget::grab() in tests.
  QWidget* widget() const;
  // The owner of a dialog or message box opened now: the innermost window
  // on screen whose handler runs, else the newest open window on screen;
  // null when there is none.
  static QWidget* DialogOwner();

 protected:
  // Runs once when the window opens, before it is shown. A failure keeps
  // the window from opening; its text (Status::ToString) is shown.
  virtual Status Load() { return Status::OK(); }
  // The user closed the window with its close box; by default it unloads.
  virtual void CloseBox() { Unload(); }

 private:
  friend class FormWidget;
  struct Impl;

  // Runs fn as a handler of this window: the window is not destroyed while
  // fn runs, even if fn (or something during a yield) unloads it.
  void Dispatch(const std::function<void()>& fn);
  Control& Find(std::string_view control, ControlKind kind) const;
  Control& FindAny(std::string_view control) const;
  Control* Lookup(std::string_view control) const;
  bool Prepare();  // runs Load; false when refused
  void Connect(Control& c);

  std::string name_;
  std::unique_ptr<Impl> impl_;
  int busy_ = 0;
  bool unloaded_ = false;
  bool destroying_ = false;
  int* modal_result_ = nullptr;
  std::function<void()> modal_done_;
};

}  // namespace orvan

#endif  // ORVAN_UI_WINDOW_H_
