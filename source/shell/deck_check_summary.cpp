/*
 * Runs the deck check and turns its findings into window lines and a text file. The path decides
 * between the network check and the single-deck check, and both fill the same list. A summary line
 * comes first, then the leading findings, then the file with the whole list. The file's path goes
 * back to the caller, which has to delete it; an empty text means that there is no file to open or
 * delete.
 */
#include "shell/deck_check_summary.h"

#include <vector>

#include "engine/check/deck_check.h"
#include "engine/files/files.h"
#include "engine/network/network.h"

namespace halveron::shell {

namespace {

// The plural S is left off for exactly 1: 0 gives "0 ERRORS", 1 gives "1 ERROR".
std::string counted(int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "S"); }

std::string file_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string show_deck_check(const std::string& deck, model::MessageSink& window, const std::string& folder) {
  std::vector<engine::Finding> findings;
  std::string error;
  // A deck that cannot be read is Xqt Model's to report; the files it names are the check's.
  if (!engine::is_regular_file(deck)) return {};
  engine::CheckFiles files;
  files.deck = deck;
  // False means that the check itself could not be done, with the reason in `error`; problems in
  // the deck come back as findings with a true result.
  const bool checked = engine::is_network_path(deck) ? engine::check_network(deck, findings, error)
                                                     : engine::check_files(files, findings, error);
  if (!checked) {
    window.line("     ..... DECK NOT CHECKED: " + error);
    return {};
  }
  // Notes are in neither count, so a list of notes alone is reported as 0 ERRORS, 0 WARNINGS and
  // still gets its file.
  const int errors = engine::count(findings, engine::Severity::error);
  const int warnings = engine::count(findings, engine::Severity::warning);
  if (findings.empty()) {
    window.line("     ..... DECK CHECKED: NO PROBLEMS FOUND");
    return {};
  }
  window.line("     ..... DECK CHECKED: " + counted(errors, "ERROR") + ", " + counted(warnings, "WARNING") +
              (errors > 0 ? " (Xqt Model will stop at the first error)" : ""));
  for (std::size_t k = 0; k < findings.size() && k < static_cast<std::size_t>(kFindingsShown); ++k) {
    const engine::Finding& f = findings[k];
    window.line("     " + file_name(f.file) + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
                (f.severity == engine::Severity::error     ? "error: "
                 : f.severity == engine::Severity::warning ? "warning: "
                                                           : "note: ") +
                f.message);
  }
  // A unique name of the program's own: it never replaces a file of the user's.
  engine::ScratchFile file;
  const bool created = file.create(folder, "halveron-check-", ".txt");
  const std::string path = file.path();
  // The steps stop at the first failure. `path` was read before the commit and is also its target,
  // so the file keeps its unique name.
  if (!created || !file.write(engine::format_text(findings, deck)) || !file.commit(path)) {
    window.line("     ..... THE FULL LIST OF FINDINGS COULD NOT BE WRITTEN IN " + folder);
    return {};
  }
  window.line("     ..... THE FULL LIST: View > Check Findings (" + path + ")");
  return path;
}

}  // namespace halveron::shell
