#pragma once
// The sensitivity parameter file: one row per parameter set, an 8-character code and up to
// eight perturbations (per cent, or degrees C for TEMP). The execute command and the
// sensitivity dialog read the parameter file differently; both readings live here, with the
// writing the dialog needs.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphics_state.h"
#include "records/record.h"

namespace halveron::engine {

inline constexpr int kMaxSets = 21;
inline constexpr int kValuesPerSet = 8;

// One sensitivity set: a code and up to eight changes of the quantity it names (per cent, or
// degrees C for TEMP), one run per column up to the last value that is not 0.
struct SensitivitySet {
  std::string code = std::string(8, ' ');  // 8 characters; blank: an empty row of the dialog
  int code_index = 0;                      // 1..40 in the code table, 41 when not in it
  std::array<float, kValuesPerSet> values{};
  int runs() const;  // the highest column whose value is not 0
};

// The sets of a parameter file in file order, at most kMaxSets of them.
struct SensitivitySets {
  std::vector<SensitivitySet> sets;
  int runs() const;  // the runs of every set
};

// The execute command's reading: at most 21 lines; a line whose code is in the code table
// becomes the next set, with its code index; other lines are skipped.
void read_for_execution(SensitivitySets& p, records::LineSource& lines);
void read_for_execution(SensitivitySets& p, records::LineSource& lines, const graphics::GraphicsState& codes);

// Position (1..40) of an 8-character parameter code in the code table, exact match after
// blank-padding; 41 when it is not there.
int sensitivity_code_index(std::string_view code);

// The dialog's reading: every line up to the 21st is a row (a line that cannot be converted
// keeps what was read before the faulty field); the code index is left for the dialog to look up.
void read_for_dialog(SensitivitySets& p, records::LineSource& lines);

// Reads the file at `path` either way; a missing file reads no row (and is not created).
// False when the file exists but cannot be read.
bool read_parameter_file(SensitivitySets& p, const std::string& path, const graphics::GraphicsState* codes);

// One row as the file holds it: code and the eight values with one decimal.
std::string parameter_line(const SensitivitySet& set);

// The file text of every row whose code is not blank, in order. With no such row: one blank
// line when `blank_line_when_empty` (the dialog's OK), otherwise nothing (Save Values to File).
std::string parameter_file_text(const SensitivitySets& p, bool blank_line_when_empty);

// A value as a dialog box shows it: one decimal, left-aligned (10 shows as 10.0).
std::string shown_value(float value);

// A dialog box read back: its first 8 characters as a number, an empty box being 0.
// False when the text is not a number.
bool box_value(std::string_view text, float& value);

// The message of a code that is not in the table (the dialog's OK writes it to the window).
std::string unknown_code_message(std::string_view code);

}  // namespace halveron::engine
