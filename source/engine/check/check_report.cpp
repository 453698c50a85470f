// The check of a deck and its companion files as one call, from memory or from disk, and
// the two forms its findings are shown in.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/files/files.h"
#include "engine/check/check_passes.h"
#include "records/record.h"
#include "engine/check/deck_check.h"
#include "model/run_driver.h"

namespace halveron::engine {

namespace fs = std::filesystem;

namespace {

// The companion files' checks and the order of all findings, after the deck's own check.
std::vector<Finding> check_companions(const CheckInput& input, std::vector<Finding> findings,
                                      const check::DeckFacts& facts) {
  if (input.measured) check::check_measured_data(*input.measured, facts, findings);
  if (input.sensitivity) check::check_sensitivity(*input.sensitivity, facts, findings);
  // Each file's findings in the order of its lines; the files keep deck, data, parameters.
  std::stable_sort(findings.begin(), findings.end(), [&](const Finding& a, const Finding& b) {
    const auto rank = [&](const Finding& f) {
      return f.file == input.deck.name ? 0 : input.measured && f.file == input.measured->name ? 1 : 2;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return findings;
}

// The measured-data file named `name` by the deck at `deck_path`.
std::string measured_path(const std::string& deck_path, const std::string& name) {
  if (name.empty() || fs::path(name).is_absolute()) return name;
  return deck_path.empty() ? std::string() : (fs::path(deck_path).parent_path() / name).string();
}

}  // namespace

std::vector<Finding> check_deck(const CheckInput& input) {
  std::vector<Finding> findings;
  check::DeckFacts facts;
  check::check_deck_lines(input.deck, findings, facts);
  return check_companions(input, std::move(findings), facts);
}

std::string measured_data_name(const std::string& deck_text) {
  records::StringLines lines(deck_text);
  model::ParsedDeck deck = model::parse_deck(&lines);
  model::read_line_after_halt(&lines, deck);
  return measured_data_name(deck);
}

std::string measured_data_name(const model::ParsedDeck& deck) {
  if (!deck.halted || !deck.after_halt) return {};
  // As the model's graphs open it: columns 1-30, trailing blanks removed (a leading blank stays).
  std::string_view line = *deck.after_halt;
  return std::string(records::trimmed(line.substr(0, std::min<std::size_t>(line.size(), 30))));
}

std::string measured_data_path(const std::string& deck_path, const std::string& deck_text) {
  return measured_path(deck_path, measured_data_name(deck_text));
}

namespace {

// The deck's path without its extension (from the last point of the file name) plus ".sen".
std::string sensitivity_name(const std::string& deck) {
  const fs::path path(deck);
  const std::string file = path.filename().string();
  const auto point = file.rfind('.');
  const std::string base = point != std::string::npos && point > 0 ? file.substr(0, point) : file;
  return (path.parent_path() / (base + ".sen")).string();
}

// The deck line after HALT, where a missing measured-data file is reported.
void missing_measured(std::vector<Finding>& findings, const std::string& deck_name, const std::string& deck_text,
                      const std::string& name, const std::string& path) {
  const auto lines = check::split_lines(deck_text);
  int number = static_cast<int>(lines.size());
  for (const check::Line& l : lines)
    if (records::trimmed(check::columns(l.text, 1, 30)) == name) number = l.number;
  std::string card = number >= 1 ? lines[static_cast<std::size_t>(number - 1)].text : "";
  findings.push_back({deck_name, std::max(1, number), 1, static_cast<int>(name.size()), Severity::warning,
                      "the measured-data file " + path + " does not exist: the graphs show no measured data (OVERLAY "
                      "PLOTFILE 1 DOES NOT EXIST)",
                      card});
}

}  // namespace

bool check_files(const CheckFiles& files, std::vector<Finding>& findings, std::string& error) {
  CheckInput input;
  input.deck.name = files.deck;
  if (files.deck_text) {
    input.deck.text = *files.deck_text;
  } else if (!read_whole_file(files.deck, input.deck.text)) {
    error = "cannot read the deck " + files.deck;
    return false;
  }
  // The deck's own check once: its facts name the measured-data file and serve the others.
  std::vector<Finding> deck_findings;
  check::DeckFacts facts;
  check::check_deck_lines(input.deck, deck_findings, facts);
  std::string measured = files.with_measured ? files.measured : std::string();
  const std::string named = files.with_measured ? facts.measured_name : std::string();
  bool named_missing = false;
  if (measured.empty() && !named.empty()) {
    measured = measured_path(files.deck, named);
    std::error_code code;
    named_missing = !measured.empty() && !fs::exists(measured, code);
  }
  if (!measured.empty() && !named_missing) {
    input.measured = CheckedText{measured, ""};
    if (!read_whole_file(measured, input.measured->text)) {
      error = "cannot read the measured-data file " + measured;
      return false;
    }
  }
  std::string sensitivity = files.with_sensitivity ? files.sensitivity : std::string();
  std::error_code code;
  if (files.with_sensitivity && sensitivity.empty() && !files.deck.empty() &&
      fs::is_regular_file(sensitivity_name(files.deck), code)) {
    sensitivity = sensitivity_name(files.deck);
  }
  if (!sensitivity.empty()) {
    input.sensitivity = CheckedText{sensitivity, ""};
    if (!read_whole_file(sensitivity, input.sensitivity->text)) {
      error = "cannot read the sensitivity parameter file " + sensitivity;
      return false;
    }
  }
  // Appended: a study checks its members one after another into one list.
  std::vector<Finding> found = check_companions(input, std::move(deck_findings), facts);
  if (named_missing) missing_measured(found, files.deck, input.deck.text, named, measured);
  findings.insert(findings.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  return true;
}

int count(const std::vector<Finding>& findings, Severity severity) {
  int n = 0;
  for (const Finding& f : findings) n += f.severity == severity ? 1 : 0;
  return n;
}

namespace {

const char* severity_name(Severity s) { return s == Severity::error ? "error" : s == Severity::warning ? "warning" : "note"; }

std::string plural(int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// The card as shown above its caret line: tabs as one blank, so the caret stays under its column.
std::string shown(const std::string& card) {
  std::string out = card;
  for (char& c : out)
    if (c == '\t') c = ' ';
  return out;
}

// Appends `text` as a JSON string; bytes that are not UTF-8 are taken as Latin-1.
void json_string(std::string& out, const std::string& text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      std::size_t n = c >= 0xf0 && c <= 0xf4 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 && c < 0xe0 ? 1 : 0;
      bool valid = n > 0;
      for (std::size_t k = 1; valid && k <= n; ++k)
        valid = i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
      if (valid) {
        out.append(text, i, n + 1);
        i += n;
      } else {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
      }
    }
  }
  out += '"';
}

}  // namespace

std::string format_text(const std::vector<Finding>& findings, const std::string& deck_name) {
  std::string out;
  for (const Finding& f : findings) {
    out += f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + severity_name(f.severity) +
           ": " + f.message + "\n";
    out += shown(f.card) + "\n";
    out += std::string(static_cast<std::size_t>(f.column - 1), ' ') + "^" +
           std::string(static_cast<std::size_t>(f.length - 1), '~') + "\n";
  }
  const int errors = count(findings, Severity::error), warnings = count(findings, Severity::warning),
            notes = count(findings, Severity::note);
  out += deck_name + ": " +
         (findings.empty() ? std::string("no problems found")
                           : plural(errors, "error") + ", " + plural(warnings, "warning") +
                                 (notes > 0 ? ", " + plural(notes, "note") : std::string())) +
         "\n";
  return out;
}

std::string format_json(const std::vector<Finding>& findings) {
  std::string out = "[";
  for (std::size_t k = 0; k < findings.size(); ++k) {
    const Finding& f = findings[k];
    out += k == 0 ? "\n  {" : ",\n  {";
    out += "\"file\": ";
    json_string(out, f.file);
    out += ", \"line\": " + std::to_string(f.line) + ", \"column\": " + std::to_string(f.column) +
           ", \"length\": " + std::to_string(f.length) + ", \"severity\": \"" + severity_name(f.severity) +
           "\", \"message\": ";
    json_string(out, f.message);
    out += ", \"card\": ";
    json_string(out, f.card);
    out += "}";
  }
  out += findings.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace halveron::engine
