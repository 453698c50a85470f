#pragma once
// The sensitivity parameter set: one row per parameter set, an 8-character code and up to
// eight perturbations (per cent, or degrees C for TEMP). The execute command and the
// sensitivity dialog read the parameter file differently; both readings live here, with the
// writing the dialog needs.

#include <array>
#include <string>
#include <string_view>

#include "graphics/graphics_state.h"
#include "model/one_based.h"
#include "records/record.h"

namespace halveron::engine {

inline constexpr int kMaxSets = 21;
inline constexpr int kValuesPerSet = 8;

struct ParameterSet {
  model::OneBased<std::string, kMaxSets> parcode = blank_codes();  // 8 characters; blank = empty row
  float& parval(int k, int j) { return values_[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j - 1)]; }
  float parval(int k, int j) const { return values_[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j - 1)]; }
  model::OneBased<int, kMaxSets> parncol{};  // highest column with a value other than 0
  model::OneBased<int, kMaxSets> parindx{};  // code index 1..40; 41 when not in the table
  int nparset = 0;
  int nrowset = 1;
  int nsenrun = 0;  // sum of parncol

  void clear();  // 21 blank codes, all values 0, all column counts 0, no sets

 private:
  static model::OneBased<std::string, kMaxSets> blank_codes() {
    model::OneBased<std::string, kMaxSets> codes;
    codes.fill(std::string(8, ' '));
    return codes;
  }
  std::array<std::array<float, kValuesPerSet>, kMaxSets> values_{};
};

// The execute command's reading: at most 21 lines; a line whose code is in the code table
// becomes the next set, other lines are skipped; then parncol, nparset and nsenrun.
void read_for_execution(ParameterSet& p, records::LineSource& lines);
void read_for_execution(ParameterSet& p, records::LineSource& lines, const graphics::GraphicsState& codes);

// Position (1..40) of an 8-character parameter code in the code table, exact match after
// blank-padding; 41 when it is not there.
int sensitivity_code_index(std::string_view code);

// The dialog's reading: every line up to the 21st is a row (a line that cannot be converted
// keeps what was read before the faulty field); parindx is left for the dialog to look up.
void read_for_dialog(ParameterSet& p, records::LineSource& lines);

// Reads the file at `path` either way; a missing file reads no row (and is not created).
// False when the file exists but cannot be read.
bool read_parameter_file(ParameterSet& p, const std::string& path, const graphics::GraphicsState* codes);

// One row as the file holds it: code and the eight values with one decimal.
std::string parameter_line(std::string_view code, const float (&values)[kValuesPerSet]);

// The file text of every row whose code is not blank, in order. With no such row: one blank
// line when `blank_line_when_empty` (the dialog's OK), otherwise nothing (Save Values to File).
std::string parameter_file_text(const ParameterSet& p, bool blank_line_when_empty);

// A value as a dialog box shows it: one decimal, left-aligned (10 shows as 10.0).
std::string shown_value(float value);

// A dialog box read back: its first 8 characters as a number, an empty box being 0.
// False when the text is not a number.
bool box_value(std::string_view text, float& value);

// The message of a code that is not in the table (the dialog's OK writes it to the window).
std::string unknown_code_message(std::string_view code);

// Recomputes parncol (highest column whose value is not 0) and nsenrun for sets 1..nparset.
void count_runs(ParameterSet& p);

}  // namespace halveron::engine
