/*
 * Converts sensitivity rows between fixed-column text and SensitivitySet, for the execute command
 * and for the dialog. Both readings go through read_row; the execute reading then looks up the
 * code and drops rows it does not find, while the dialog reading keeps every row.
 * read_parameter_file opens the file and chooses between them, and parameter_line writes the same
 * columns back.
 */
#include "engine/deck/sensitivity_parameters.h"

#include <algorithm>

#include "graphics/units.h"
#include "model/sensitivity_codes.h"
#include "engine/files/files.h"

namespace halveron::engine {

using records::layout;

// Scans from the last column down, so a zero between two values still counts as a run: 10, 0, 20
// and then zeros give 3.
int SensitivitySet::runs() const {
  for (int j = kValuesPerSet; j >= 1; --j)
    if (values[static_cast<std::size_t>(j - 1)] != 0.0f) return j;
  return 0;
}

int SensitivitySets::runs() const {
  int total = 0;
  for (const SensitivitySet& s : sets) total += s.runs();
  return total;
}

namespace {

// One line of the file into a code and eight values. A faulty field and the fields after it
// read 0; returns false when a field was faulty.
bool read_row(const std::string& line, SensitivitySet& set) {
  std::string& code = set.code;
  std::array<float, kValuesPerSet>& values = set.values;
  static const auto& row = layout("(A8,1X,8F8.0)");
  code.assign(8, ' ');
  for (float& v : values) v = 0.0f;
  std::array<records::Target, 1 + kValuesPerSet> targets;
  targets[0] = records::Text{&code, 8};
  for (std::size_t j = 0; j < kValuesPerSet; ++j) targets[j + 1] = &values[j];
  if (records::read_internal(row, line, targets) == records::ReadStatus::ok) return true;
  // Field by field, so the values before the faulty one are kept; it and the rest read 0.
  static const auto& value = layout("(F8.0)");
  // Taken afresh from the line, so nothing rests on what the failed read left behind.
  code = records::fixed(std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 8)), 8);
  for (int j = 0; j < kValuesPerSet; ++j) {
    // Eight characters of code and one skipped column come first, so the third value (j = 2)
    // starts at offset 25.
    const std::size_t start = 9 + 8 * static_cast<std::size_t>(j);
    // A short line gives empty fields; substr would throw for a start beyond the end.
    const std::string field = start < line.size() ? line.substr(start, 8) : std::string();
    float v = 0.0f;
    if (records::read_internal(value, field, {&v}) != records::ReadStatus::ok) {
      // Also clears what the first read may have stored from here on. With the third field faulty,
      // two values stay and six become 0.
      std::fill(values.begin() + j, values.end(), 0.0f);
      break;
    }
    values[static_cast<std::size_t>(j)] = v;
  }
  return false;
}

}  // namespace

int sensitivity_code_index(std::string_view code) {
  // As the code table of the graphics lists them: the model's rows, then placeholders to 40.
  const std::string padded = records::fixed(code, 8);
  for (int m = 1; m <= graphics::kSensCodes; ++m) {
    // Keeps the index inside the model's table, which is read only up to kSensitivitySlots.
    const bool listed = m <= model::kSensitivitySlots;
    const std::string_view row = listed ? model::kSensitivityCodes[static_cast<std::size_t>(m - 1)].code : "XXXXXXXX";
    if (records::fixed(row, 8) == padded) return m;
  }
  // One past the last position, which read_for_execution recognises by comparing with kSensCodes.
  return graphics::kSensCodes + 1;
}

// The graphics state is not used; the codes come from sensitivity_code_index.
void read_for_execution(SensitivitySets& p, records::LineSource& lines, const graphics::GraphicsState&) {
  read_for_execution(p, lines);
}

void read_for_execution(SensitivitySets& p, records::LineSource& lines) {
  p.sets.clear();
  std::string line;
  // Counts lines read, not sets kept, so an unknown code uses up one of the 21. The count is
  // tested first, so no further line is taken from the source.
  for (int row = 1; row <= kMaxSets && lines.next(line); ++row) {
    SensitivitySet set;
    // The result is ignored on purpose of the lenient reading: a row with a faulty field still
    // counts, with the values before the fault.
    read_row(line, set);
    set.code_index = sensitivity_code_index(set.code);
    if (set.code_index <= graphics::kSensCodes) p.sets.push_back(set);
  }
}

void read_for_dialog(SensitivitySets& p, records::LineSource& lines) {
  p.sets.clear();
  std::string line;
  for (int row = 1; row <= kMaxSets && lines.next(line); ++row) {
    // The row is added before it is read, so a faulty line keeps its place in the dialog.
    read_row(line, p.sets.emplace_back());
  }
}

bool read_parameter_file(SensitivitySets& p, const std::string& path, const graphics::GraphicsState* codes) {
  p.sets.clear();
  records::TextFile file;
  // The sets are already cleared, so a missing file is a success with no rows.
  if (!file.open(path)) return !file_exists(path);  // never created here: the dialog writes it
  // The pointer only selects the reading: null means the dialog's.
  if (codes != nullptr) {
    read_for_execution(p, file, *codes);
  } else {
    read_for_dialog(p, file);
  }
  return true;
}

// Values are rounded to one decimal, so 12.34 reads back as 12.3.
std::string parameter_line(const SensitivitySet& set) {
  const auto& v = set.values;
  std::string text;
  records::write(layout("(A8,1X,8F8.1)"), {records::fixed(set.code, 8), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]},
                 text);
  return text;
}

std::string parameter_file_text(const SensitivitySets& p, bool blank_line_when_empty) {
  std::string text;
  for (const SensitivitySet& set : p.sets) {
    // Blank rows are dropped, so the rows after them move up when the file is read again.
    if (!records::trimmed(set.code).empty()) text += parameter_line(set);
  }
  if (text.empty() && blank_line_when_empty) records::write(layout("(1X)"), {}, text);
  return text;
}

std::string shown_value(float value) {
  // The field is right-aligned in eight columns, so its leading blanks are removed below.
  const std::string text = records::write_internal(layout("(F8.1)"), {value}, 8);
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : std::string(records::trimmed(text.substr(first)));
}

bool box_value(std::string_view text, float& value) {
  // Set first, so a failed conversion does not leave the caller's old number in place.
  value = 0.0f;
  const std::string field(text.substr(0, std::min<std::size_t>(text.size(), 8)));
  return records::read_internal(layout("(F8.0)"), field, {&value}) == records::ReadStatus::ok;
}

std::string unknown_code_message(std::string_view code) {
  std::string text;
  records::write(layout("(' ***** ',A8,' IS NOT A RECOGNIZABLE',' SENSITIVITY PARAMETER CODE')"),
                 {records::fixed(code, 8)}, text);
  // The record ends in a newline, which the returned message leaves out.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace halveron::engine
