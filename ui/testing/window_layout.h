// Test-only: checks that a window's controls stand where its table says.
#ifndef ORVAN_UI_TESTING_WINDOW_LAYOUT_H_
#define ORVAN_UI_TESTING_WINDOW_LAYOUT_H_

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <span>

#include "ui/window.h"

namespace orvan::testing_layout {

struct ExpectedControl {
  const char* name;
  const char* caption;
  int left, top, width, height;  // twips
};

// Each control exists, shows its caption (an empty one is checked only when
// check_empty_captions) and has its place and size in pixels (twips / 15).
inline void ExpectControlsAt(Window* w, std::span<const ExpectedControl> controls,
                             bool check_empty_captions = true) {
  for (const ExpectedControl& e : controls) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(w->HasControl(e.name));
    if (check_empty_captions || *e.caption != '\0') {
      EXPECT_EQ(w->Text(e.name), e.caption);
    }
    QWidget* c = w->widget()->findChild<QWidget*>(e.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->geometry(), QRect(e.left / 15, e.top / 15, e.width / 15, e.height / 15));
  }
}

}  // namespace orvan::testing_layout

#endif  // ORVAN_UI_TESTING_WINDOW_LAYOUT_H_
