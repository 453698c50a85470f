#include "model/report_tables.h"

#include <algorithm>
#include <cmath>

namespace halveron::model {

using records::layout;

namespace {

enum class Form { decimal, exponential };

float largest_magnitude(int count, const RealArray& values) {
  float vmax = 0.0f;
  for (int k = 1; k <= count; ++k) vmax = std::max(vmax, std::fabs(values[k]));
  return vmax;
}

// Decimal tables switch to exponential form when their values would not read well in F10.3.
Form table_form(const ModelState& s, float vmax) {
  if (s.exponential_format == 1) return Form::exponential;
  if (vmax > 99999.9f || (vmax > 0.0f && vmax < 0.001f)) return Form::exponential;
  return Form::decimal;
}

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

void write_four(Run& run, Form form, const int (&entries)[4], const RealArray& positions, const RealArray& values) {
  static const auto& decimal = layout("(4X,I3,4X,F6.2,4X,F10.3,4X,I3,4X,F6.2,4X,F10.3,4X,I3,4X,F6.2,4X,F10.3,4X,I3,4X,F6.2,4X,F10.3)");
  static const auto& exponential = layout("(4X,I3,4X,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3)");
  const int* e = entries;
  to_report(run, form == Form::decimal ? decimal : exponential,
            {e[0], positions[e[0]], values[e[0]], e[1], positions[e[1]], values[e[1]],
             e[2], positions[e[2]], values[e[2]], e[3], positions[e[3]], values[e[3]]});
}

void write_one(Run& run, Form form, int entry, const RealArray& positions, const RealArray& values) {
  static const auto& decimal = layout("(4X,I3,4X,F6.2,4X,F10.3)");
  static const auto& exponential = layout("(4X,I3,4X,F6.2,4X,1P,E10.3)");
  to_report(run, form == Form::decimal ? decimal : exponential, {entry, positions[entry], values[entry]});
}

void write_repeated(Run& run, Form form, float vmax) {
  static const auto& decimal = layout("(/,5X,'ALL VALUES = ',F10.3)");
  static const auto& exponential = layout("(/,5X,'ALL VALUES = ',1P,E10.3)");
  to_report(run, form == Form::decimal ? decimal : exponential, {vmax});
}

}  // namespace

void OUTGO(const ModelState& s, Run& run, std::string_view label, int count, const RealArray& positions,
           const RealArray& values) {
  const int n = std::clamp(count, 0, kCapacity);
  const int nq = n / 4;
  const int nr = n - 4 * nq;
  const float vmax = largest_magnitude(n, values);
  const Form form = table_form(s, vmax);
  if (all_equal_to(n, values, vmax)) {
    write_repeated(run, form, vmax);
    return;
  }
  write_headings(run, label);
  // Entries run down the columns; the first column continues below the block.
  for (int r = 1; r <= nq; ++r) {
    int entries[4] = {r, r + nq + nr, r + 2 * nq + nr, r + 3 * nq + nr};
    write_four(run, form, entries, positions, values);
  }
  for (int entry = nq + 1; entry <= nq + nr; ++entry) write_one(run, form, entry, positions, values);
}

void QALOUT(ModelState& s, Run& run) {
  if (s.print_predictions) {
    to_report(run, layout("(/,/,124('*'),/,'PREDICTED CONCENTRATIONS FOR ',A,' (MG/L)',/,124('*'))"),
              {records::trimmed(s.group_code)});
  }
  for (int j = 1; j <= std::min(s.n_junctions, kCapacity); ++j) {
    if (s.conc[j] < 0.0f) s.conc[j] = 0.0f;
  }
  if (s.print_predictions) OUTGO(s, run, "JUNC", s.n_junctions, s.junction_mile, s.conc);
}

}  // namespace halveron::model
