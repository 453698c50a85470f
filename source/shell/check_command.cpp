/*
 * Turns the command's arguments into file names and an output format, has the engine check those
 * files, and prints the findings in that format. Findings go to `out`; bad arguments and a check
 * that could not be made go to `err` with status 2.
 */
#include "shell/check_command.h"

#include <ostream>
#include <string>
#include <string_view>

#include "engine/deck_check.h"

namespace halveron::shell {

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
      // The next word is taken as the value even if it starts with '-', and the loop then steps
      // past it.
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
    err << "halveron check: " << error << "\nusage:\n" << kCheckUsage;
    return 2;
  }
  std::vector<engine::Finding> findings;
  if (!engine::check_files(options.files, findings, error)) {
    err << "halveron check: " << error << '\n';
    return 2;
  }
  out << (options.json ? engine::format_json(findings) : engine::format_text(findings, options.files.deck));
  // Warnings alone leave the status at 0.
  return engine::count(findings, engine::Severity::error) > 0 ? 1 : 0;
}

}  // namespace halveron::shell
