// pelmora: the analysis program. Opens its main window FormPelmora, or with
// --headless runs the actions given on the command line (ui/program.h).
#include <memory>

#include "setup/form_pelmora.h"
#include "ui/program.h"

int main(int argc, char** argv) {
  return orvan::RunProgram(argc, argv, [] { return std::make_unique<orvan::FormPelmora>(); });
}
