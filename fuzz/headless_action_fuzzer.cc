// Fuzz target of the headless driver's action parser.
//
// Input: the action name and its argument, split at the first NUL (byte 0
// picks one of the three names instead when it is below 3).
//
// Checked: a parsed action names a control (and a window, when it has a
// WINDOW. part), its views lie inside the argument and put it back together
// exactly ([WINDOW.]CONTROL[=VALUE]); a refusal is InvalidArgument and
// names the action.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "ui/headless_action.h"

namespace orvan {
namespace {

constexpr std::string_view kNames[] = {"--press", "--type", "--select"};

void Check(std::string_view action, std::string_view arg) {
  HeadlessAction a;
  Status s = ParseHeadlessAction(action, arg, &a);
  if (!s.ok()) {
    FUZZ_CHECK(s.code() == Status::Code::kInvalidArgument);
    FUZZ_CHECK(s.message().find(action) != std::string::npos);
    return;
  }
  FUZZ_CHECK(IsHeadlessActionName(action));
  FUZZ_CHECK(!a.control.empty());
  for (std::string_view part : {a.control, a.window, a.value}) {
    FUZZ_CHECK(part.empty() || ViewInside(part, arg));
  }
  std::string back;
  if (!a.main_window) back.append(a.window).append(".");
  back.append(a.control);
  if (a.kind == HeadlessAction::Kind::kPress) {
    FUZZ_CHECK(action == "--press" && a.value.empty());
  } else {
    FUZZ_CHECK(back.find('=') == std::string::npos);
    back.append("=").append(a.value);
  }
  FUZZ_CHECK(back == arg);
  FUZZ_CHECK(!a.main_window || a.window.empty());
  FUZZ_CHECK(a.main_window || !a.window.empty());
  FUZZ_CHECK(a.window.find('.') == std::string_view::npos);
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = orvan::FuzzInput(data, size);
  if (!in.empty() && static_cast<uint8_t>(in[0]) < 3) {
    orvan::Check(orvan::kNames[static_cast<uint8_t>(in[0])], in.substr(1));
    return 0;
  }
  const size_t nul = in.find('\0');
  if (nul == std::string_view::npos) {
    orvan::Check(in, {});
  } else {
    orvan::Check(in.substr(0, nul), in.substr(nul + 1));
  }
  return 0;
}
