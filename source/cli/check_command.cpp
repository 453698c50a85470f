// halveron check: every problem of a deck, its measured-data file and its sensitivity
// parameter file, without running the model and without writing any file.

#include <ostream>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "engine/check/deck_check.h"
#include "engine/network/network.h"

namespace halveron::cli {

const char* const kCheckUsage =
    "usage: halveron check DECK [--obs FILE] [--sen FILE] [--format text|json]\n"
    "  Reads DECK, its measured-data file (named on the line after HALT, or FILE of --obs)\n"
    "  and its sensitivity parameter file (DECK's name with .sen, or FILE of --sen) without\n"
    "  running the model or writing any file, and prints every problem as\n"
    "  FILE:LINE:COLUMN: error|warning|note: message, then the card and a caret line under the\n"
    "  columns; --format json prints the same as a list of objects. Exit status 0 when there\n"
    "  is no error (warnings allowed), 1 with at least one error or a file that cannot be read,\n"
    "  2 for a bad command.\n"
    "  A network file (RIVER.net) is checked with every deck it names, each deck's findings\n"
    "  in its own file.\n";


namespace {

// With json left false the findings are printed as text, so a command without --format needs no
// extra case.
struct CheckOptions {
  engine::CheckFiles files;
  bool json = false;
};

// Turns the argument words into options. On false, error holds the reason, and check_command
// prints it with the usage and returns 2 before any file is read.
bool parse_check(int argc, char** argv, CheckOptions& options, std::string& error) {
  static const OptionSpec kOptions[] = {
      {"--obs", Arity::single}, {"--sen", Arity::single}, {"--format", Arity::single}};
  Arguments args;
  if (!parse_arguments(argc, argv, kOptions, args, error)) return false;
  options.files.deck = args.deck;
  options.files.measured = args.value("--obs");
  options.files.sensitivity = args.value("--sen");
  const std::string& format = args.value("--format");
  // Tested only when the option is given, so leaving it out means text. Without this test a wrong
  // value such as xml would fall through the comparison below and quietly print text.
  if (args.given("--format") && !choice_value("--format", format, {"text", "json"}, error)) return false;
  options.json = format == "json";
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
  // The deck's path alone chooses the check. A network is checked from that path; the files named
  // by --obs and --sen go to check_files only.
  const bool checked = engine::is_network_path(options.files.deck)
                           ? engine::check_network(options.files.deck, findings, error)
                           : engine::check_files(options.files, findings, error);
  // False means the check itself could not be done: the reason goes to the error stream and no
  // findings are printed. A deck that was read but has errors takes the path below, with its
  // findings on the standard output.
  if (!checked) {
    err << "halveron check: " << error << '\n';
    return 1;
  }
  out << (options.json ? engine::format_json(findings) : engine::format_text(findings, options.files.deck));
  // Only errors decide the status: three warnings and no error give 0, one error among them gives
  // 1.
  return engine::count(findings, engine::Severity::error) > 0 ? 1 : 0;
}

}  // namespace halveron::cli
