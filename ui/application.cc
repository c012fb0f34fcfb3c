#include "ui/application.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <cstdlib>

// Fontconfig keeps what it allocates while it parses its configuration for
// the life of the process, and LeakSanitizer reports it at exit. Only
// allocations made inside fontconfig are suppressed (by library: it has no
// frame pointers, so the sanitizer's fast unwind sees no deeper frame); it is built into every
// program and test that makes windows, so sanitizer runs need no extra options.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVAN_UI_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ORVAN_UI_ASAN)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace orvan {

namespace {
constexpr char kFontFamily[] = "Noto Sans CJK JP";
constexpr int kFontPixels = 12;
}  // namespace

void ConfigureApplication() {
  QApplication::setQuitOnLastWindowClosed(false);
  if (QStyle* style = QStyleFactory::create("Fusion"); style != nullptr) {
    QApplication::setStyle(style);
  }
  QFont font(kFontFamily);
  font.setPixelSize(kFontPixels);
  QApplication::setFont(font);
}

void DefaultToOffscreen() {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  DefaultToOffscreen();
  static int argc = 1;
  static char name[] = "orvan";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  ConfigureApplication();
}

}  // namespace orvan
