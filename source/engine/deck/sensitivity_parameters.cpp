#include "engine/deck/sensitivity_parameters.h"

#include <algorithm>

#include "graphics/units.h"
#include "model/sensitivity_codes.h"
#include "engine/files/files.h"

namespace halveron::engine {

using records::layout;

void ParameterSet::clear() {
  parcode = blank_codes();
  for (auto& row : values_) row.fill(0.0f);
  parncol.fill(0);
  parindx.fill(0);
  nparset = 0;
  nrowset = 1;
  nsenrun = 0;
}

namespace {

// One line of the file into a code and eight values. A faulty field and the fields after it
// read 0; returns false when a field was faulty.
bool read_row(const std::string& line, std::string& code, float (&values)[kValuesPerSet]) {
  static const auto& row = layout("(A8,1X,8F8.0)");
  code.assign(8, ' ');
  for (float& v : values) v = 0.0f;
  std::array<records::Target, 1 + kValuesPerSet> targets;
  targets[0] = records::Text{&code, 8};
  for (int j = 0; j < kValuesPerSet; ++j) targets[static_cast<std::size_t>(j + 1)] = &values[j];
  if (records::read_internal(row, line, targets) == records::ReadStatus::ok) return true;
  // Field by field, so the values before the faulty one are kept; it and the rest read 0.
  static const auto& value = layout("(F8.0)");
  code = records::fixed(std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 8)), 8);
  for (int j = 0; j < kValuesPerSet; ++j) {
    const std::size_t start = 9 + 8 * static_cast<std::size_t>(j);
    const std::string field = start < line.size() ? line.substr(start, 8) : std::string();
    float v = 0.0f;
    if (records::read_internal(value, field, {&v}) != records::ReadStatus::ok) {
      for (int k = j; k < kValuesPerSet; ++k) values[k] = 0.0f;
      break;
    }
    values[j] = v;
  }
  return false;
}

void store_row(ParameterSet& p, int k, const std::string& code, const float (&values)[kValuesPerSet]) {
  p.parcode[k] = code;
  for (int j = 1; j <= kValuesPerSet; ++j) p.parval(k, j) = values[j - 1];
}

}  // namespace

void count_runs(ParameterSet& p) {
  p.nsenrun = 0;
  for (int k = 1; k <= p.nparset; ++k) {
    p.parncol[k] = 0;
    for (int j = kValuesPerSet; j >= 1; --j) {
      if (p.parval(k, j) != 0.0f) {
        p.parncol[k] = j;
        break;
      }
    }
    p.nsenrun += p.parncol[k];
  }
}

int sensitivity_code_index(std::string_view code) {
  // As the code table of the graphics lists them: the model's rows, then placeholders to 40.
  const std::string padded = records::fixed(code, 8);
  for (int m = 1; m <= graphics::kSensCodes; ++m) {
    const bool listed = m <= model::kSensitivitySlots;
    const std::string_view row = listed ? model::kSensitivityCodes[static_cast<std::size_t>(m - 1)].code : "XXXXXXXX";
    if (records::fixed(row, 8) == padded) return m;
  }
  return graphics::kSensCodes + 1;
}

void read_for_execution(ParameterSet& p, records::LineSource& lines, const graphics::GraphicsState&) {
  read_for_execution(p, lines);
}

void read_for_execution(ParameterSet& p, records::LineSource& lines) {
  p.clear();
  std::string line, code;
  float values[kValuesPerSet];
  for (int row = 1; row <= kMaxSets && lines.next(line); ++row) {
    read_row(line, code, values);
    const int index = sensitivity_code_index(code);
    if (index > graphics::kSensCodes) continue;
    ++p.nparset;
    store_row(p, p.nparset, code, values);
    p.parindx[p.nparset] = index;
  }
  count_runs(p);
}

void read_for_dialog(ParameterSet& p, records::LineSource& lines) {
  p.clear();
  std::string line, code;
  float values[kValuesPerSet];
  for (int row = 1; row <= kMaxSets && lines.next(line); ++row) {
    read_row(line, code, values);
    p.nparset = row;
    store_row(p, row, code, values);
  }
  count_runs(p);
}

bool read_parameter_file(ParameterSet& p, const std::string& path, const graphics::GraphicsState* codes) {
  p.clear();
  records::TextFile file;
  if (!file.open(path)) return !file_exists(path);  // never created here: the dialog writes it
  if (codes != nullptr) {
    read_for_execution(p, file, *codes);
  } else {
    read_for_dialog(p, file);
  }
  return true;
}

std::string parameter_line(std::string_view code, const float (&values)[kValuesPerSet]) {
  std::string text;
  records::write(layout("(A8,1X,8F8.1)"),
                 {records::fixed(code, 8), values[0], values[1], values[2], values[3], values[4], values[5],
                  values[6], values[7]},
                 text);
  return text;
}

std::string parameter_file_text(const ParameterSet& p, bool blank_line_when_empty) {
  std::string text;
  for (int k = 1; k <= kMaxSets; ++k) {
    if (records::trimmed(p.parcode[k]).empty()) continue;
    float values[kValuesPerSet];
    for (int j = 1; j <= kValuesPerSet; ++j) values[j - 1] = p.parval(k, j);
    text += parameter_line(p.parcode[k], values);
  }
  if (text.empty() && blank_line_when_empty) records::write(layout("(1X)"), {}, text);
  return text;
}

std::string shown_value(float value) {
  const std::string text = records::write_internal(layout("(F8.1)"), {value}, 8);
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : std::string(records::trimmed(text.substr(first)));
}

bool box_value(std::string_view text, float& value) {
  value = 0.0f;
  const std::string field(text.substr(0, std::min<std::size_t>(text.size(), 8)));
  return records::read_internal(layout("(F8.0)"), field, {&value}) == records::ReadStatus::ok;
}

std::string unknown_code_message(std::string_view code) {
  std::string text;
  records::write(layout("(' ***** ',A8,' IS NOT A RECOGNIZABLE',' SENSITIVITY PARAMETER CODE')"),
                 {records::fixed(code, 8)}, text);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace halveron::engine
