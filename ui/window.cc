#include "ui/window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ui/control.h"
#include "ui/headless_output.h"
#include "ui/window_yield.h"

namespace orvan {

namespace {

using WindowList = std::vector<std::unique_ptr<Window>>;

// Never destroyed: windows may outlive static destruction order otherwise.
WindowList& OpenWindows() {
  static auto* list = new WindowList;
  return *list;
}
WindowList& UnloadedWindows() {
  static auto* list = new WindowList;
  return *list;
}
bool g_quit_when_last_closed = false;
// The windows whose handlers run, innermost last.
std::vector<Window*>& Dispatching() {
  static auto* stack = new std::vector<Window*>;
  return *stack;
}

// The length is passed along, so the view need not end in a null.
QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

[[noreturn]] void Fatal(const std::string& message) {
  std::fprintf(stderr, "window layer: %s\n", message.c_str());
  std::abort();
}

// For a message or an error: "FormTest" and "Text1" give "FormTest.Text1".
std::string Quoted(std::string_view name, std::string_view control) {
  std::string s(name);
  s.append(".").append(control);
  return s;
}

// The frame whose rectangle holds def's rectangle (the smallest, should
// frames nest), or null.
const ControlDef* EnclosingFrame(const WindowDef& window, const ControlDef& def) {
  const ControlDef* best = nullptr;
  for (const ControlDef& f : window.controls) {
    if (f.kind != ControlKind::kFrame || &f == &def) continue;
    // Edges may touch, so a control as large as its frame still counts as inside.
    if (def.left >= f.left && def.top >= f.top && def.left + def.width <= f.left + f.width &&
        def.top + def.height <= f.top + f.height) {
      // Strictly smaller, so the first listed wins between frames of equal area.
      if (best == nullptr || f.width * f.height < best->width * best->height) best = &f;
    }
  }
  return best;
}

}  // namespace

// The top-level widget: its close box asks the window, which decides.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(Window* window) : window_(window) {}

 protected:
  // The close is refused here and handed to CloseBox, so a window class can override that and stay
  // open; the default hides the form through Unload. Going through Dispatch keeps the window and
  // this widget alive until the event has been handled.
  void closeEvent(QCloseEvent* event) override {
    Window* w = window_;
    if (w->unloaded()) {
      event->accept();
      return;
    }
    event->ignore();
    w->Dispatch([w] { w->CloseBox(); });
  }

 private:
  Window* window_;
};

// Controls are held by pointer so that their addresses stay fixed while the vector grows: the
// signal connections keep raw Control pointers. The form is a plain pointer that the window's
// destructor deletes.
struct Window::Impl {
  FormWidget* form = nullptr;
  std::vector<std::unique_ptr<Control>> controls;
};

Window::Window(const WindowDef& def) : name_(def.name), impl_(std::make_unique<Impl>()) {
  // Qt cannot create a widget without an application object, so stop with a clear message first.
  if (QCoreApplication::instance() == nullptr) {
    Fatal("window " + name_ + " made before the application (RunProgram or EnsureApplication)");
  }
  FormWidget* form = new FormWidget(this);
  impl_->form = form;
  form->setObjectName(Utf8(def.name));
  form->setWindowTitle(Utf8(def.caption));
  form->setFixedSize(TwipsToPixels(def.width), TwipsToPixels(def.height));

  // Frames first, so that the controls inside them can be their children.
  std::vector<std::pair<const ControlDef*, Control*>> frames;
  for (const ControlDef& s : def.controls) {
    if (s.kind != ControlKind::kFrame) continue;
    auto c = std::make_unique<Control>();
    // A frame is a child of the form even when it lies within another frame, hence the zero
    // offset.
    BuildControl(s, form, 0, 0, c.get());
    frames.emplace_back(&s, c.get());
    impl_->controls.push_back(std::move(c));
  }
  for (const ControlDef& s : def.controls) {
    if (s.kind == ControlKind::kFrame) continue;
    // The frames are already built, so a control that repeats a frame's name is caught as well.
    if (Lookup(s.name) != nullptr)
      Fatal("window " + name_ + " lists " + std::string(s.name) + " twice");
    QWidget* parent = form;
    int ox = 0, oy = 0;
    // A child widget's position counts from its parent's corner, so the frame's corner goes along
    // as ox and oy. Option1 at twips 3120, 840 in Frame1 at 3000, 600 gets the offset 200, 40
    // pixels, which leaves 8, 16 inside the frame. A timer is not drawn and stays with the form.
    if (const ControlDef* f = EnclosingFrame(def, s);
        f != nullptr && s.kind != ControlKind::kTimer) {
      for (auto& [fs, fc] : frames) {
        if (fs == f) parent = fc->widget;
      }
      ox = TwipsToPixels(f->left);
      oy = TwipsToPixels(f->top);
    }
    auto c = std::make_unique<Control>();
    BuildControl(s, parent, ox, oy, c.get());
    Connect(*c);
    impl_->controls.push_back(std::move(c));
  }
}

Window::~Window() {
  // By now the derived class's members are gone, so a handler set off by the deletion of the
  // widgets must not run; Dispatch checks this flag.
  destroying_ = true;
  delete impl_->form;  // its children: every widget and timer
}

// Connects each signal once; the handler is read from the Control when the signal fires, so it may
// be registered or replaced long after construction. A signal without a handler does nothing.
void Window::Connect(Control& c) {
  Control* cp = &c;
  switch (c.kind) {
    case ControlKind::kButton:
    case ControlKind::kOptionButton:
      QObject::connect(static_cast<QAbstractButton*>(c.widget), &QAbstractButton::clicked,
                       [this, cp] {
                         // A copy: the handler may replace itself.
                         if (std::function<void()> fn = cp->on_click) Dispatch(fn);
                       });
      break;
    case ControlKind::kListBox:
      QObject::connect(static_cast<QListWidget*>(c.widget), &QListWidget::itemClicked,
                       [this, cp](QListWidgetItem* item) {
                         std::function<void(const std::string&)> fn = cp->on_item;
                         if (!fn || item == nullptr) return;
                         // Taken before the handler runs, since the handler may clear the list and
                         // with it the item.
                         const std::string text = item->text().toStdString();
                         Dispatch([&fn, &text] { fn(text); });
                       });
      break;
    case ControlKind::kTimer:
      QObject::connect(c.timer, &QTimer::timeout, [this, cp] {
        // A tick during its own handler (the handler yields or shows a
        // message box) is dropped, so a tick never runs inside itself.
        std::function<void()> fn = cp->on_click;
        if (!fn || cp->in_tick) return;
        cp->in_tick = true;
        Dispatch(fn);
        cp->in_tick = false;
      });
      break;
    default:
      break;
  }
}

void Window::Dispatch(const std::function<void()>& fn) {
  if (destroying_) return;
  ++busy_;
  Dispatching().push_back(this);
  fn();
  Dispatching().pop_back();
  if (--busy_ == 0 && unloaded_ && QCoreApplication::instance() != nullptr) {
    // Still inside the widget's signal: destroy from the event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { Window::DestroyUnloaded(); }, Qt::QueuedConnection);
  }
}

// ---- Opening and closing.

bool Window::Prepare() {
  Status s;
  Dispatch([this, &s] { s = Load(); });
  if (unloaded_) return false;
  if (!s.ok()) {
    const std::string text = s.ToString();
    if (!text.empty()) ShowMessageBox(text, DialogOwner());
    Unload();  // may destroy this window: nothing may follow
    return false;
  }
  return true;
}

// The window is listed before Load runs, so that FindOpen sees it during Load and Unload can find
// it to move it out. Once Prepare has returned false, w may point to a destroyed window.
Window* Window::OpenWindow(std::unique_ptr<Window> window) {
  Window* w = window.get();
  OpenWindows().push_back(std::move(window));
  if (!w->Prepare()) return nullptr;
  w->impl_->form->show();
  return w;
}

int Window::ShowModalWindow(std::unique_ptr<Window> dialog) {
  Window* d = dialog.get();
  OpenWindows().push_back(std::move(dialog));
  if (!d->Prepare()) return -1;
  int result = 0;
  bool done = false;
  QEventLoop loop;
  d->modal_result_ = &result;
  d->modal_done_ = [&loop, &done] {
    done = true;
    loop.quit();
  };
  FormWidget* form = d->impl_->form;
  // A dialog, not a plain window: the window system honours the owner
  // (keeps the dialog over it and with it) only for dialogs.
  form->setWindowFlags(Qt::Dialog);
  form->setWindowModality(Qt::ApplicationModal);
  // Native windows, so that the dialog can name its owner.
  form->winId();
  widget()->winId();
  if (QWindow* handle = form->windowHandle(); handle != nullptr) {
    handle->setTransientParent(widget()->windowHandle());
  }
  form->show();
  if (!done) loop.exec();  // d may be gone once done
  return result;
}

void Window::Unload(int result) {
  // The first call wins: a later one changes neither the result nor the lists.
  if (unloaded_) return;
  unloaded_ = true;
  // Without this, ticks would go on reaching a closed window that a running handler keeps alive.
  for (auto& c : impl_->controls) {
    if (c->timer != nullptr) c->timer->stop();
  }
  impl_->form->hide();
  WindowList& open = OpenWindows();
  auto it =
      std::find_if(open.begin(), open.end(), [this](const auto& w) { return w.get() == this; });
  // A window that was built but not opened is not in the list; it is marked and hidden, and stays
  // with its owner.
  if (it != open.end()) {
    UnloadedWindows().push_back(std::move(*it));
    open.erase(it);
  }
  // The result must be in place before done() ends the dialog's loop, because ShowModalWindow then
  // returns it.
  if (modal_result_ != nullptr) *modal_result_ = result;
  modal_result_ = nullptr;
  if (modal_done_) {
    // Moved to a local first, so the member is already empty while the hook runs.
    std::function<void()> done = std::move(modal_done_);
    modal_done_ = nullptr;
    done();
  }
  // exit, not quit: quit asks every window to close first, and a window
  // whose step still runs would refuse.
  if (open.empty() && g_quit_when_last_closed) QCoreApplication::exit(0);
  // Called outside any handler of this window, Unload frees it right here; otherwise Dispatch
  // queues that when the last handler returns.
  if (busy_ == 0) DestroyUnloaded();  // may destroy this window: nothing may follow
}

Window* Window::FindOpen(std::string_view name) {
  WindowList& open = OpenWindows();
  // New windows are added at the back, so the first match from the end is the newest.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if ((*it)->name() == name) return it->get();
  }
  return nullptr;
}

// Compares addresses and does not read through the argument, so it can answer for a window that is
// already destroyed.
bool Window::IsOpen(const Window* window) {
  for (const auto& w : OpenWindows()) {
    if (w.get() == window) return true;
  }
  return false;
}

int Window::OpenCount() { return int(OpenWindows().size()); }

// Goes newest first. Each Unload takes its window off the list, which ends the loop; a window with
// a handler still running stays in the unloaded list.
void Window::UnloadAll() {
  WindowList& open = OpenWindows();
  while (!open.empty()) open.back()->Unload();
  DestroyUnloaded();
}

void Window::DestroyUnloaded() {
  WindowList& gone = UnloadedWindows();
  // Take out the idle ones first: a destructor must not see the list move.
  WindowList idle;
  for (auto it = gone.begin(); it != gone.end();) {
    // Busy windows stay listed until their own last handler returns and queues another sweep.
    if ((*it)->busy_ == 0) {
      idle.push_back(std::move(*it));
      it = gone.erase(it);
    } else {
      ++it;
    }
  }
  idle.clear();
}

void Window::SetQuitWhenLastClosed(bool quit) { g_quit_when_last_closed = quit; }

QWidget* Window::widget() const { return impl_->form; }

QWidget* Window::DialogOwner() {
  auto on_screen = [](const Window* w) {
    return !w->unloaded_ && !w->destroying_ && w->impl_->form->isVisible();
  };
  const std::vector<Window*>& running = Dispatching();
  for (auto it = running.rbegin(); it != running.rend(); ++it) {
    if (on_screen(*it)) return (*it)->impl_->form;
  }
  const WindowList& open = OpenWindows();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (on_screen(it->get())) return (*it)->impl_->form;
  }
  return nullptr;
}

// ---- Controls.

Control* Window::Lookup(std::string_view control) const {
  for (const auto& c : impl_->controls) {
    if (c->name == control) return c.get();
  }
  return nullptr;
}

bool Window::HasControl(std::string_view control) const { return Lookup(control) != nullptr; }

Control& Window::FindAny(std::string_view control) const {
  Control* c = Lookup(control);
  if (c == nullptr) Fatal("window " + name_ + " has no control " + std::string(control));
  return *c;
}

// The kind check is what makes a static cast of the control's widget valid, so an accessor that
// casts must come through here first.
Control& Window::Find(std::string_view control, ControlKind kind) const {
  Control& c = FindAny(control);
  if (c.kind != kind) {
    Fatal(Quoted(name_, control) + " is a " + std::string(ControlKindName(c.kind)) + ", not a " +
          std::string(ControlKindName(kind)));
  }
  return c;
}

// A text box is reported on each call, even when its text does not change; captions are set
// silently.
void Window::SetText(std::string_view control, std::string_view utf8) {
  Control& c = FindAny(control);
  if (!SetControlText(c, Utf8(utf8))) {
    Fatal(Quoted(name_, control) + " is a " + std::string(ControlKindName(c.kind)) +
          ", which has no text");
  }
  if (c.kind == ControlKind::kTextBox || c.kind == ControlKind::kMultiLineTextBox) {
    ReportTextChange(name_, control, utf8);
  }
}

std::string Window::Text(std::string_view control) const {
  return ControlText(FindAny(control)).toStdString();
}

bool Window::Value(std::string_view option) const {
  return static_cast<QRadioButton*>(Find(option, ControlKind::kOptionButton).widget)->isChecked();
}

// Changes the state without a click, so the option's OnClick handler does not run.
void Window::SetValue(std::string_view option, bool set) {
  auto* button = static_cast<QRadioButton*>(Find(option, ControlKind::kOptionButton).widget);
  if (set) {
    button->setChecked(true);  // clears the others of its frame
  } else {
    // An exclusive button cannot be cleared by itself; none set is allowed.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
  }
}

void Window::SetEnabled(std::string_view control, bool enabled) {
  Control& c = FindAny(control);
  if (c.widget != nullptr) c.widget->setEnabled(enabled);
  if (c.timer != nullptr) TimerControl(&c).SetEnabled(enabled);
}

// This handle and the three below wrap a pointer to the window's own Control, so they must not be
// used after the window is destroyed.
GridControl Window::Grid(std::string_view name) {
  return GridControl(&Find(name, ControlKind::kGrid));
}
ListBoxControl Window::List(std::string_view name) {
  return ListBoxControl(&Find(name, ControlKind::kListBox));
}
ProgressBarControl Window::ProgressBar(std::string_view name) {
  return ProgressBarControl(&Find(name, ControlKind::kProgressBar));
}
TimerControl Window::Timer(std::string_view name) {
  return TimerControl(&Find(name, ControlKind::kTimer));
}

void Window::MessageBox(std::string_view utf8) {
  const bool on_screen = !unloaded_ && impl_->form->isVisible();
  ShowMessageBox(utf8, on_screen ? impl_->form : DialogOwner());
}

// ---- Handlers.

void Window::OnClick(std::string_view control, std::function<void()> handler) {
  Control& c = FindAny(control);
  if (c.kind != ControlKind::kButton && c.kind != ControlKind::kOptionButton) {
    Fatal(Quoted(name_, control) + " is a " + std::string(ControlKindName(c.kind)) +
          ", which has no click");
  }
  // One handler per control: a second registration replaces the first.
  c.on_click = std::move(handler);
}

void Window::OnItemClick(std::string_view list,
                         std::function<void(const std::string& item)> handler) {
  Find(list, ControlKind::kListBox).on_item = std::move(handler);
}

void Window::OnTimer(std::string_view timer, std::function<void()> handler) {
  // Timers keep their handler in on_click, the field that the timeout connection reads.
  Find(timer, ControlKind::kTimer).on_click = std::move(handler);
}

void Window::OnStep(std::string_view button, std::function<void(const YieldFn& yield)> step) {
  // The step is wrapped as an ordinary click handler, so Dispatch still counts it, and the guard
  // decides at click time whether it runs.
  OnClick(button, [step = std::move(step)] { StepGuard::Run([&step] { step(WindowYield()); }); });
}

void Window::OnItemStep(std::string_view list,
                        std::function<void(const std::string& item, const YieldFn& yield)> step) {
  OnItemClick(list, [step = std::move(step)](const std::string& item) {
    StepGuard::Run([&step, &item] { step(item, WindowYield()); });
  });
}

// ---- User actions.

Status Window::Press(std::string_view control) {
  Control* c = Lookup(control);
  if (c == nullptr)
    return Status::InvalidArgument("window " + name_ + " has no control " + std::string(control));
  if (c->kind != ControlKind::kButton && c->kind != ControlKind::kOptionButton) {
    return Status::InvalidArgument(Quoted(name_, control) + " is a " +
                                   std::string(ControlKindName(c->kind)) + ", not a button");
  }
  // In Qt, click() on a disabled button does nothing, so the caller is told instead.
  if (!c->widget->isEnabled())
    return Status::InvalidArgument(Quoted(name_, control) + " is disabled");
  // Runs the handler before returning. OK means that the click was delivered, not that a step ran:
  // StepGuard may have ignored it.
  static_cast<QAbstractButton*>(c->widget)->click();
  return Status::OK();
}

Status Window::Type(std::string_view control, std::string_view utf8) {
  Control* c = Lookup(control);
  if (c == nullptr)
    return Status::InvalidArgument("window " + name_ + " has no control " + std::string(control));
  if (c->kind != ControlKind::kTextBox && c->kind != ControlKind::kMultiLineTextBox) {
    return Status::InvalidArgument(Quoted(name_, control) + " is a " +
                                   std::string(ControlKindName(c->kind)) + ", not a text box");
  }
  SetControlText(*c, Utf8(utf8));  // typed input: not a status change
  return Status::OK();
}

Status Window::Select(std::string_view control, std::string_view item) {
  Control* c = Lookup(control);
  if (c == nullptr)
    return Status::InvalidArgument("window " + name_ + " has no control " + std::string(control));
  const QString wanted = Utf8(item);
  switch (c->kind) {
    case ControlKind::kListBox: {
      auto* list = static_cast<QListWidget*>(c->widget);
      for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == wanted) {
          // Selecting comes first, so the handler already finds this item through Text. It does
          // not emit itemClicked by itself.
          list->setCurrentRow(i);
          emit list->itemClicked(list->item(i));  // the path of a real click
          return Status::OK();
        }
      }
      return Status::InvalidArgument(Quoted(name_, control) + " has no item \"" +
                                     std::string(item) + "\"");
    }
    case ControlKind::kFrame:
      // Only option buttons that the constructor placed in this frame qualify, and the first in
      // table order whose name or caption matches is pressed. FormTest's Frame1 therefore refuses
      // a caption from Frame2.
      for (const auto& o : impl_->controls) {
        if (o->kind != ControlKind::kOptionButton || o->widget->parentWidget() != c->widget)
          continue;
        if (o->name == item || ControlText(*o) == wanted) return Press(o->name);
      }
      return Status::InvalidArgument(Quoted(name_, control) + " has no option button \"" +
                                     std::string(item) + "\"");
    case ControlKind::kOptionButton:
      if (item == "True") return Press(control);
      // A click cannot clear a radio button, so False goes through SetValue and no click handler
      // runs.
      if (item == "False") {
        SetValue(control, false);
        return Status::OK();
      }
      return Status::InvalidArgument(Quoted(name_, control) +
                                     " is an option button: select True or False, not \"" +
                                     std::string(item) + "\"");
    default:
      return Status::InvalidArgument(Quoted(name_, control) + " is a " +
                                     std::string(ControlKindName(c->kind)) +
                                     ", not a list box, frame or option button");
  }
}

}  // namespace orvan
