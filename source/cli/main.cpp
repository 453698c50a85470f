#include <csignal>
#include <exception>
#include <iostream>
#include <new>

#include "cli/command_line.h"
#include "engine/analysis/fit_backend.h"
#include "plugin_loader/fit_plugin_entry.h"
#include "plugin_loader/qt_plugin.h"

// Without arguments the desktop program starts (from the Qt plugin beside the program); with
// arguments the command line runs, without loading Qt unless a command draws an image.
int main(int argc, char** argv) {
  if (argc < 2) return halveron::plugin::start_desktop(argc, argv);
  // A calibration fits through the fit plugin, loaded on its first fit.
  halveron::engine::use_fit_backend(&halveron::plugin::plugin_fit_backend());
  // A closed output pipe (`halveron run DECK | head -1`) must not end the program before its
  // files are complete: the lines are lost, the report is not.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return halveron::cli::command_line(argc, argv, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // Reaches here from any thread of the worker pool: the pool ends the batch and rethrows.
    std::cerr << "halveron " << argv[1] << ": not enough memory\n";
  } catch (const std::exception& e) {
    std::cerr << "halveron " << argv[1] << ": " << e.what() << '\n';
  }
  return 1;
}
