// What a run reports: status text-box changes and message boxes. In
// headless mode every change of a text box is printed as
// "WINDOW.CONTROL: TEXT" and every message box as "MessageBox: TEXT" (UTF-8,
// one line each), and message boxes are acknowledged at once. In windowed
// mode a message box is shown with an OK button and waits for it.
// Message boxes are counted in both modes: the driver's exit status
// depends on whether one was shown.
#ifndef ORVAN_UI_HEADLESS_OUTPUT_H_
#define ORVAN_UI_HEADLESS_OUTPUT_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace orvan {

using LineSink = std::function<void(std::string_view line)>;

// Headless mode on: lines go to sink (one call per line, no line end).
void SetHeadless(LineSink sink);
// Back to windowed mode.
void SetWindowed();
bool IsHeadless();

// Writes each line to standard output with "\n" and flushes it.
LineSink StdoutSink();

// Called by the window layer whenever code sets a text box's text.
void ReportTextChange(std::string_view window, std::string_view control, std::string_view text);

// A message box with an OK button, owned by owner (may be null); returns
// when it is acknowledged.
void ShowMessageBox(std::string_view text, QWidget* owner = nullptr);
int MessageBoxCount();
void ResetMessageBoxCount();

// For tests: headless mode while it lives, with the lines kept in order.
// Restores the mode (and sink) that was set before and resets the count.
class HeadlessCapture {
 public:
  HeadlessCapture();
  ~HeadlessCapture();
  HeadlessCapture(const HeadlessCapture&) = delete;
  HeadlessCapture& operator=(const HeadlessCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  bool was_headless_;
  LineSink previous_;
};

}  // namespace orvan

#endif  // ORVAN_UI_HEADLESS_OUTPUT_H_
