/*
 * Routes text changes and message boxes to a replaceable line sink in headless mode, or shows real
 * message boxes in windowed mode. The mode, the sink and the message box count are process-wide
 * and have no locking. HeadlessCapture swaps in its own sink and puts the former one back, so
 * nested captures must end in reverse order.
 */
#include "ui/headless_output.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>

namespace orvan {

namespace {
bool g_headless = false;
LineSink* g_sink = nullptr;  // set while headless
int g_message_boxes = 0;

void Emit(std::string_view line) {
  // An empty std::function would throw when called, so such a sink drops the line.
  if (g_sink != nullptr && *g_sink) (*g_sink)(line);
}
}  // namespace

void SetHeadless(LineSink sink) {
  delete g_sink;
  g_sink = new LineSink(std::move(sink));
  g_headless = true;
}

void SetWindowed() {
  delete g_sink;
  g_sink = nullptr;
  g_headless = false;
}

bool IsHeadless() { return g_headless; }

LineSink StdoutSink() {
  return [](std::string_view line) {
    // The view need not end in a null character, hence the explicit length.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
}

void ReportTextChange(std::string_view window, std::string_view control, std::string_view text) {
  if (!g_headless) return;
  std::string line;
  line.reserve(window.size() + control.size() + text.size() + 3);
  line.append(window).append(".").append(control).append(": ").append(text);
  Emit(line);
}

void ShowMessageBox(std::string_view text, QWidget* owner) {
  // Counted before the mode is looked at, so both modes count.
  ++g_message_boxes;
  if (g_headless) {
    std::string line = "MessageBox: ";
    line.append(text);
    Emit(line);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                  QString::fromUtf8(text.data(), qsizetype(text.size())), QMessageBox::Ok, owner);
  box.exec();
}

int MessageBoxCount() { return g_message_boxes; }
void ResetMessageBoxCount() { g_message_boxes = 0; }

HeadlessCapture::HeadlessCapture() : was_headless_(g_headless) {
  // Copied first, because SetHeadless deletes the current sink.
  if (g_sink != nullptr) previous_ = *g_sink;
  SetHeadless([this](std::string_view line) { lines_.emplace_back(line); });
  ResetMessageBoxCount();
}

HeadlessCapture::~HeadlessCapture() {
  // The installed sink points to this object, so it must be replaced before the object goes.
  if (was_headless_) {
    SetHeadless(std::move(previous_));
  } else {
    SetWindowed();
  }
  ResetMessageBoxCount();
}

}  // namespace orvan
