// Control tables: a window is described as data, one row per control, the
// way the window designer lays it out: name, kind, caption and the
// rectangle in twips (15 twips are one pixel), relative to the window's
// client area. A control whose rectangle lies inside a frame's rectangle
// belongs to that frame; option buttons of one frame form one exclusive
// group. Captions are UTF-8.
#ifndef ORVAN_UI_CONTROL_TABLE_H_
#define ORVAN_UI_CONTROL_TABLE_H_

#include <span>
#include <string_view>

namespace orvan {

enum class ControlKind {
  kButton,
  kTextBox,           // one line
  kMultiLineTextBox,  // several lines, both scroll bars
  kLabel,
  kFrame,
  kOptionButton,
  kListBox,
  kGrid,
  kProgressBar,
  kTimer,  // no rectangle; never drawn
};

// Name of a kind for error texts ("button", "text box", ...).
std::string_view ControlKindName(ControlKind kind);

struct ControlDef {
  std::string_view name;  // "Command1"
  ControlKind kind;
  std::string_view caption;                      // button/label/frame/option caption, text box text
  int left = 0, top = 0, width = 0, height = 0;  // twips
};

struct WindowDef {
  std::string_view name;      // "FormPelmora": the name the driver uses
  std::string_view caption;   // title bar text
  int width = 0, height = 0;  // client area, twips
  std::span<const ControlDef> controls;
};

constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

}  // namespace orvan

#endif  // ORVAN_UI_CONTROL_TABLE_H_
