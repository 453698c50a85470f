/*
 * Checks the inputs of an analysis before it runs and words the outcome for the user.
 * check_analysis_inputs either reads the inputs as a study or checks a single deck with its
 * companion files; on both paths the distributions file comes last and adds to the same list. An
 * input that cannot be read goes into `error`, while faults inside readable inputs become
 * findings, and passed() looks at both.
 */
#include "engine/check/analysis_gate.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "engine/check/check_support.h"
#include "engine/check/deck_check.h"
#include "engine/deck/parameter_distributions.h"
#include "engine/network/network.h"
#include "engine/study/study.h"

namespace halveron::engine {

namespace {

// The distributions reader says "NAME:LINE: what" (or "NAME: what" of the file as a whole); as a
// finding it stands at column 1 of that line, under the whole card.
Finding distribution_finding(const std::string& name, const std::vector<check::Line>& lines,
                             const std::string& problem) {
  Finding f{name, 1, 1, 1, Severity::error, problem, ""};
  std::string_view rest(problem);
  // The name is removed as an exact prefix, not up to the first colon, because a path can hold a
  // colon itself, as after a drive letter.
  if (rest.starts_with(name + ":")) rest.remove_prefix(name.size() + 1);
  int line = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), line);
  if (ec == std::errc() && end != rest.data() && *end == ':') rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  f.message = std::string(rest);
  if (line >= 1 && line <= static_cast<int>(lines.size())) {
    f.line = line;
    f.card = lines[static_cast<std::size_t>(line - 1)].text;
    // The length is at least 1 even for an empty card, since the text report draws length - 1
    // marks after its caret.
    f.length = std::max<int>(1, static_cast<int>(f.card.size()));
  }
  return f;
}

bool check_distributions(const std::string& path, std::vector<Finding>& findings, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::error_code code;
  // A directory can open as a stream on some platforms and would then read as an empty file, so
  // the kind of file is tested too.
  if (!std::filesystem::is_regular_file(path, code) || !in) {
    error = "cannot read the parameter distributions file " + path;
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> problems;
  // Only the problems matter here; the parsed distributions are dropped. The name given must be
  // the one distribution_finding strips again.
  parse_distributions(text, path, problems);
  const std::vector<check::Line> lines = check::split_lines(text);
  for (const std::string& p : problems) findings.push_back(distribution_finding(path, lines, p));
  return true;
}

std::vector<Finding> of_severity(const std::vector<Finding>& all, Severity severity) {
  std::vector<Finding> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const Finding& f) { return f.severity == severity; });
  return out;
}

}  // namespace

bool InputCheck::passed() const { return error.empty() && count(findings, Severity::error) == 0; }
std::vector<Finding> InputCheck::errors() const { return of_severity(findings, Severity::error); }
std::vector<Finding> InputCheck::warnings() const { return of_severity(findings, Severity::warning); }

InputCheck check_analysis_inputs(const AnalysisInputs& inputs, Study* study) {
  InputCheck out;
  // A caller that wants a study back takes this path even for a single deck.
  if (study != nullptr || !inputs.more_paths.empty() || is_network_path(inputs.deck_path)) {
    Study read;
    // The study is read into a local one first, so the caller's stays untouched when the load
    // returns false.
    if (Study::load(inputs, read, out.findings, out.error) && study != nullptr) *study = std::move(read);
    // A network's notes (the cards its tributaries replace) are for `halveron check`.
    std::erase_if(out.findings, [](const Finding& f) { return f.severity == Severity::note; });
    if (out.error.empty() && !inputs.distributions.empty()) check_distributions(inputs.distributions, out.findings, out.error);
    return out;
  }
  CheckFiles files;
  files.deck = inputs.deck_path;
  files.deck_text = inputs.deck_text;
  files.measured = inputs.measured;
  files.with_measured = inputs.with_measured;
  files.with_sensitivity = inputs.parameter_sets;
  // When the deck or a companion file cannot be read, the check ends here and the distributions
  // file is not opened.
  if (!check_files(files, out.findings, out.error)) return out;
  if (!inputs.distributions.empty()) check_distributions(inputs.distributions, out.findings, out.error);
  return out;
}

std::string finding_lines(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    out += f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
           (f.severity == Severity::error ? "error" : "warning") + ": " + f.message + "\n";
  }
  return out;
}

// For a check that did not pass. An unreadable input is named in preference to the count of
// errors, which may then cover only part of the inputs.
std::string refusal_line(const InputCheck& check) {
  if (!check.error.empty()) return check.error + ": nothing was run";
  const int n = count(check.findings, Severity::error);
  return "the check of the inputs found " + std::to_string(n) + (n == 1 ? " error" : " errors") + ": nothing was run";
}

}  // namespace halveron::engine
