// halveron check: every problem of a deck, its measured-data file and its sensitivity
// parameter file, without running the model and without writing any file.

#include <ostream>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "engine/check/deck_check.h"
#include "engine/network/network.h"

namespace halveron::cli {

const char* const kCheckUsage =
    "usage: halveron check DECK [--obs FILE] [--sen FILE] [--format text|json]\n"
    "  Reads DECK, its measured-data file (named on the line after HALT, or FILE of --obs)\n"
    "  and its sensitivity parameter file (DECK's name with .sen, or FILE of --sen) without\n"
    "  running the model or writing any file, and prints every problem as\n"
    "  FILE:LINE:COLUMN: error|warning: message, then the card and a caret line under the\n"
    "  columns; --format json prints the same as a list of objects. Exit status 0 when there\n"
    "  is no error (warnings allowed), 1 with at least one error.\n"
    "  A network file (RIVER.net) is checked with every deck it names, each deck's findings\n"
    "  in its own file.\n";


namespace {

struct CheckOptions {
  engine::CheckFiles files;
  bool json = false;
};

bool parse_check(int argc, char** argv, CheckOptions& options, std::string& error) {
  for (int k = 2; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--obs" || arg == "--sen" || arg == "--format") {
      if (k + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      const std::string value = argv[++k];
      if (arg == "--obs") options.files.measured = value;
      if (arg == "--sen") options.files.sensitivity = value;
      if (arg == "--format") {
        if (value != "text" && value != "json") {
          error = "invalid value '" + value + "' of --format (use text or json)";
          return false;
        }
        options.json = value == "json";
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    } else if (!options.files.deck.empty()) {
      error = "more than one deck given";
      return false;
    } else {
      options.files.deck = std::string(arg);
    }
  }
  if (options.files.deck.empty()) {
    error = "no deck given";
    return false;
  }
  return true;
}

}  // namespace

int check_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CheckOptions options;
  std::string error;
  if (!parse_check(argc, argv, options, error)) {
    err << "halveron check: " << error << '\n' << kCheckUsage;
    return 2;
  }
  std::vector<engine::Finding> findings;
  const bool checked = engine::is_network_path(options.files.deck)
                           ? engine::check_network(options.files.deck, findings, error)
                           : engine::check_files(options.files, findings, error);
  if (!checked) {
    err << "halveron check: " << error << '\n';
    return 2;
  }
  out << (options.json ? engine::format_json(findings) : engine::format_text(findings, options.files.deck));
  return engine::count(findings, engine::Severity::error) > 0 ? 1 : 0;
}

}  // namespace halveron::cli
