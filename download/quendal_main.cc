// quendal: the download program. Opens its main window ZEMF1SETUP20Z, or
// with --headless runs the actions given on the command line
// (ui/program.h), e.g. quendal --headless --press Command2.
#include <memory>

#include "download/zemf1setup20z.h"
#include "ui/program.h"

int main(int argc, char** argv) {
  return orvan::RunProgram(
      argc, argv, [] { return std::make_unique<orvan::ZEMF1SETUP20Z>(); },
      "  JVLINK_SOURCE_DIR   the JV-Data source folder of the JV-Link component; wins over\n"
      "                      the folder chosen with 設定 (kept in ~/.config/orvan/jvlink.conf)\n");
}
