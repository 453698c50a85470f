#include "model/report_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "records/numbers.h"

namespace halveron::model {

using records::layout;

namespace {

enum class Form { decimal, exponential };

// Starts from 0, so an empty list gives 0. A NaN loses the comparison inside std::max and is
// passed over; all_equal_to then rejects it, so it shows up in the full table.
float largest_magnitude(int count, const RealArray& values) {
  float vmax = 0.0f;
  for (int k = 1; k <= count; ++k) vmax = std::max(vmax, std::fabs(values[k]));
  return vmax;
}

// Decimal tables switch to exponential form when their values would not read well in F10.3.
Form table_form(const ModelState& s, float vmax) {
  if (s.exponential_format == 1) return Form::exponential;
  // F10.3 has room for -99999.900 but not for -100000.000, which needs 11 characters, and it would
  // print 0.0004 as 0.000. A largest magnitude of exactly 0 stays decimal.
  if (vmax > 99999.9f || (vmax > 0.0f && vmax < 0.001f)) return Form::exponential;
  return Form::decimal;
}

// The comparison is with the largest magnitude, so -2, -2 gives vmax 2 and goes to the full table.
// An empty list passes and is reported as one line with the value 0.
bool all_equal_to(int count, const RealArray& values, float vmax) {
  for (int k = 1; k <= count; ++k) {
    if (values[k] != vmax) return false;
  }
  return true;
}

void write_headings(Run& run, std::string_view label) {
  static const auto& L = layout("(/,4X,A4,4X,'RIVER',18X,A4,4X,'RIVER',18X,A4,4X,'RIVER',18X,A4,4X,'RIVER',/,5X,'NO',6X,'MILE',9X,'VALUE',5X,'NO',6X,'MILE',9X,'VALUE',5X,'NO',6X,'MILE',9X,'VALUE',5X,'NO',6X,'MILE',9X,'VALUE',/)");
  to_report(run, L, {label, label, label, label});
}

// Row r of the block holds entries r, r+nq+nr, r+2nq+nr, r+3nq+nr: entries run down the
// columns, and the first column continues below the block.
int entry_at(int r, int c, int nq, int nr) { return c == 0 ? r : r + c * nq + nr; }

constexpr std::size_t kColumns = TableColumns::kWidth;
constexpr int kValue = 10;  // F10.3 or 1P,E10.3

// One value field, written straight into the line as the layouts (4F10.3) and (1P,4E10.3)
// write it: the same field conversions, without building the values and the layout's pass.
void put_value(Form form, float value, char* out) {
  if (form == Form::decimal) {
    records::format_fixed(value, kValue, 3, 0, out);
  } else {
    records::format_exponent(value, kValue, 3, 1, out);
  }
}

// One entry: its cached number and mile columns, then its value field.
char* put_entry(char* out, const char* prefixes, int entry, Form form, float value) {
  std::memcpy(out, prefixes + static_cast<std::size_t>(entry - 1) * kColumns, kColumns);
  put_value(form, value, out + kColumns);
  return out + kColumns + kValue;
}

// Four entries a line for the block, then one a line.
void write_entries(Run& run, Form form, int n, const RealArray& positions, const RealArray& values) {
  TableColumns& t = run.table_columns;
  const char* const prefixes = t.prefixes(positions.data(), n).data();
  const int nq = n / 4;
  const int nr = n - 4 * nq;
  const std::size_t size = static_cast<std::size_t>(nq) * (4 * (kColumns + kValue) + 1) +
                           static_cast<std::size_t>(nr) * (kColumns + kValue + 1);
  if (t.text.size() < size) t.text.resize(size);  // grown, never shrunk: no refill per table
  char* out = t.text.data();
  for (int r = 1; r <= nq; ++r) {
    for (int c = 0; c < 4; ++c) {
      const int entry = entry_at(r, c, nq, nr);
      out = put_entry(out, prefixes, entry, form, values[entry]);
    }
    *out++ = '\n';
  }
  for (int entry = nq + 1; entry <= nq + nr; ++entry) {
    out = put_entry(out, prefixes, entry, form, values[entry]);
    *out++ = '\n';
  }
  if (run.report != nullptr) run.report->write_text(std::string_view(t.text.data(), size));
}

void write_repeated(Run& run, Form form, float vmax) {
  static const auto& decimal = layout("(/,5X,'ALL VALUES = ',F10.3)");
  static const auto& exponential = layout("(/,5X,'ALL VALUES = ',1P,E10.3)");
  to_report(run, form == Form::decimal ? decimal : exponential, {vmax});
}

}  // namespace

void write_report_table(const ModelState& s, Run& run, std::string_view label, int count, const RealArray& positions,
           const RealArray& values) {
  if (run.report == nullptr) return;  // a run without a report formats no table
  const int n = std::clamp(count, 0, kCapacity);
  const float vmax = largest_magnitude(n, values);
  const Form form = table_form(s, vmax);
  if (all_equal_to(n, values, vmax)) {
    write_repeated(run, form, vmax);
    return;
  }
  write_headings(run, label);
  write_entries(run, form, n, positions, values);
}

void write_predicted_table(ModelState& s, Run& run) {
  if (s.print_predictions) {
    to_report(run, layout("(/,/,124('*'),/,'PREDICTED CONCENTRATIONS FOR ',A,' (MG/L)',/,124('*'))"),
              {records::trimmed(s.group_code)});
  }
  for (int j = 1; j <= std::min(s.n_junctions, kCapacity); ++j) {
    if (s.conc[j] < 0.0f) s.conc[j] = 0.0f;
  }
  if (s.print_predictions) write_report_table(s, run, "JUNC", s.n_junctions, s.junction_mile, s.conc);
}

}  // namespace halveron::model
