#pragma once
// What the deck, measured-data and sensitivity checks share: the lines of a file, the
// findings they collect, the fields of a layout by column, and near-miss spelling.

#include <string>
#include <string_view>
#include <vector>

#include "engine/check/findings.h"
#include "engine/files/csv_text.h"
#include "records/layout.h"

namespace halveron::engine::check {

inline constexpr int kCardColumns = 80;  // the deck readers cut every card here

struct Line {
  int number = 0;    // 1-based
  std::string text;  // without the line end (one carriage return stripped)
};

std::vector<Line> split_lines(const std::string& text);

// Collects the findings of one file.
class Findings {
 public:
  // `unreadable` says what the reader does with a field it cannot read; '#' stands for the
  // line number.
  Findings(std::vector<Finding>& out, std::string file, std::string unreadable)
      : out_(out), file_(std::move(file)), unreadable_(std::move(unreadable)) {}
  std::string unreadable(const Line& line) const;
  void add(Severity severity, const Line& line, int column, int length, std::string message);
  void error(const Line& line, int column, int length, std::string message) {
    add(Severity::error, line, column, length, std::move(message));
  }
  void warning(const Line& line, int column, int length, std::string message) {
    add(Severity::warning, line, column, length, std::move(message));
  }
  // At the columns of a field.
  void error(const Line& line, const records::LayoutField& at, std::string message) {
    add(Severity::error, line, at.first, at.width, std::move(message));
  }
  void warning(const Line& line, const records::LayoutField& at, std::string message) {
    add(Severity::warning, line, at.first, at.width, std::move(message));
  }
  int errors() const { return errors_; }
  // While on, warnings are dropped: the cards that follow a group's missing end are the
  // cards of other groups, and what is wrong with them as this group's cards is noise.
  void hush_warnings(bool on) { hushed_ = on; }

 private:
  std::vector<Finding>& out_;
  std::string file_;
  std::string unreadable_;
  int errors_ = 0;
  bool hushed_ = false;
};

// The data fields of a layout, `offset` columns to the right (for a layout read from column
// offset + 1 on).
std::vector<records::LayoutField> fields_of(std::string_view layout_text, int offset = 0);

// "columns 31-40", or "column 5" for a field one column wide.
std::string field_range(const records::LayoutField& f);

// The value a field read, as the readers would; `blank` when the field held only blanks.
struct DecodedField {
  bool ok = true;
  bool blank = true;
  float real = 0.0f;
  int integer = 0;
  std::string text;  // the columns of the field
};

// Decodes every field of `layout_text` from the line (cut at column `cut`) and reports
// tabs, text in numeric fields, numbers that straddle two fields or run past the last one,
// and numbers past the last field. `names` names the fields in messages. `used_last` is the
// last column the card's kind reads (the layout's last column when 0).
std::vector<DecodedField> decode(Findings& findings, const Line& line, std::string_view layout_text,
                                 const std::vector<std::string_view>& names, int offset = 0, int cut = kCardColumns);

// The columns first..last of a line, blank beyond its end.
std::string columns(const std::string& text, int first, int last);

// Letters changed, added, dropped or two neighbours swapped between a and b.
int slips(std::string_view a, std::string_view b);

// The known names nearest to `word` (at most three, within two slips; exact upper-case
// matches first), as "A, B or C"; empty when none is near.
std::string nearest(std::string_view word, const std::vector<std::string_view>& known);

std::string upper(std::string_view text);
std::string trim(std::string_view text);
std::string quoted(std::string_view text);

}  // namespace halveron::engine::check
