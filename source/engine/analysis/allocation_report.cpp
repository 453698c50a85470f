#include "engine/analysis/allocation_report.h"

#include <cstdio>
#include <sstream>

#include "engine/files/csv_text.h"

namespace halveron::engine {

namespace {

// "binding" only where the standard holds with equality.
std::string point_line(const BindingPoint& b) {
  return std::string(b.binds ? "binding" : "closest to the standard:") + " junction " + std::to_string(b.junction) +
         " at river mile " + fixed_text(b.mile, 2) + ": DO " + fixed_text(b.do_value, 3) + " mg/L against the standard " + fixed_text(b.standard, 2) + " mg/L";
}

}  // namespace

std::string allocation_report(const AllocationResult& r, const AllocationRequest& q) {
  std::ostringstream out;
  std::string groups;
  for (const std::string& g : r.groups) groups += (groups.empty() ? "" : ", ") + g;
  out << "ALLOCATION: " << r.before.title << '\n';
  out << "  rule " << (q.rule == AllocationRule::equal ? "equal" : "each") << ", groups " << groups
      << ", margin of safety " << fixed_text(q.mos_percent, 1) << " %, factors searched from "
      << shortest_text(static_cast<float>(q.min_factor)) << " to " << shortest_text(static_cast<float>(q.max_factor)) << '\n';
  if (r.probability && q.probability) out << criterion_line(*q.probability);
  BindingPoint before = r.binding_before;
  before.binds = false;
  out << "  the deck as given, " << point_line(before) << '\n';
  const bool each = q.rule == AllocationRule::each;
  for (const LoadFactor& f : r.factors) {
    if (each) {
      out << "  " << f.load << ": own factor " << fixed_text(f.own_factor, 4) << " (the other loads as in the deck; "
          << f.runs << " model runs, " << f.stopped << ")\n";
      out << "    " << point_line(f.binding) << '\n';
    } else {
      out << "  " << f.load << ": factor " << fixed_text(f.factor, 4) << ", with the margin of safety "
          << fixed_text(f.factor_with_mos, 4) << "; " << f.runs << " model runs, " << f.stopped << '\n';
    }
  }
  if (each) {
    out << "  together: every own factor times " << fixed_text(r.common_fraction, 4) << " (" << r.combined_runs
        << " model runs, " << r.combined_stopped << ")\n";
    for (const LoadFactor& f : r.factors) {
      out << "  " << f.load << ": combined factor " << fixed_text(f.factor, 4) << ", with the margin of safety "
          << fixed_text(f.factor_with_mos, 4) << '\n';
    }
  }
  if (r.probability) {
    out << outcome_lines(*r.probability);
    out << "  with the deck's rates, " << point_line(r.binding) << '\n';
    out << "  with the deck's rates and the margin of safety, " << point_line(r.binding_with_mos) << '\n';
  } else {
    out << "  " << point_line(r.binding) << '\n';
    out << "  with the margin of safety, " << point_line(r.binding_with_mos) << '\n';
  }
  out << "  model runs in all: " << r.runs_made << "\n\n";
  char line[200];
  std::snprintf(line, sizeof line, "%-14s %-5s %8s %9s %10s %10s %10s %12s %12s %12s\n", "LOAD", "GROUP", "MILE",
                "FLOW CFS", "MG/L NOW", "ALLOWED", "WITH MOS", "LB/DAY NOW", "ALLOWED", "WITH MOS");
  out << line;
  for (const AllocationRow& row : r.rows) {
    std::snprintf(line, sizeof line, "%-14s %-5s %8.2f %9.2f %10.4f %10.4f %10.4f %12.2f %12.2f %12.2f\n",
                  row.load.c_str(), row.group.c_str(), static_cast<double>(row.river_mile),
                  static_cast<double>(row.flow_cfs), static_cast<double>(row.conc_before),
                  static_cast<double>(row.conc_allowed), static_cast<double>(row.conc_with_mos), row.load_before,
                  row.load_allowed, row.load_with_mos);
    out << line;
  }
  return out.str();
}

}  // namespace halveron::engine
