#include "shell/command_line.h"

#include <ostream>
#include <string_view>

namespace halveron::shell {

namespace {
constexpr const char* kUsage =
    "usage: halveron [--version | --help]\n"
    "\n"
    "Steady-state dissolved oxygen model of one river or estuary.\n"
    "\n"
    "  --version   print the program version\n"
    "  --help      print this text\n";
}  // namespace

int command_line(int argc, char** argv, std::ostream& out, std::ostream& err) {
  if (argc < 2) {
    err << kUsage;
    return 2;
  }
  std::string_view command = argv[1];
  if (command == "--version") {
    out << kVersion << '\n';
    return 0;
  }
  if (command == "--help" || command == "-h") {
    out << kUsage;
    return 0;
  }
  err << "halveron: unknown command '" << command << "'\n" << kUsage;
  return 2;
}

}  // namespace halveron::shell
