/*
 * Turns the finished results of an allocation into two fixed-width printouts: the report of
 * factors, closest points and loads, and the permit's table of load shares. Nothing is run or
 * searched here; the figures come from the result and the request, and the helpers only word and
 * align them. Both tables first pass their names through NameColumns, which settles the widths,
 * and then write the header and the rows with those same widths. A study with no deck or reach
 * names therefore prints without name columns.
 */
#include "engine/analysis/allocation_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/files/csv_text.h"

namespace halveron::engine {

namespace {

// The name columns of a study's tables: the deck's and the reach's, each as wide as its
// longest name (ten characters at least) and a blank; none for a single deck.
struct NameColumns {
  std::size_t deck = 0, reach = 0;  // 0: no such column
  // Widens the columns for one row's names. Every row has to be fitted before the first call of
  // text, or the header and the early rows come out narrower than the later ones. An empty name
  // changes nothing, so a column that never meets a name keeps width 0 and is not printed.
  void fit(const std::string& d, const std::string& r) {
    if (!d.empty()) deck = std::max<std::size_t>({deck, d.size(), 10});
    if (!r.empty()) reach = std::max<std::size_t>({reach, r.size(), 10});
  }
  std::string text(const std::string& d, const std::string& r) const {
    std::string out;
    // Pads to the column's width plus one blank: WINTER in a column of 10 gets 10 + 1 - 6 = 5
    // blanks, 11 characters in all. The min keeps the unsigned subtraction from wrapping for a
    // name longer than the column, which then still gets one blank. An empty name in an existing
    // column is filled with blanks, so the rows stay aligned.
    if (deck > 0) out += d + std::string(deck + 1 - std::min(deck, d.size()), ' ');
    if (reach > 0) out += r + std::string(reach + 1 - std::min(reach, r.size()), ' ');
    return out;
  }
};

// "deck WINTER, reach MILL" of a point in a study; empty for a single deck.
std::string where(const BindingPoint& b) {
  std::string w;
  if (!b.deck.empty()) w = "deck " + b.deck;
  if (!b.reach.empty()) w += (w.empty() ? "" : ", ") + std::string("reach ") + b.reach;
  return w;
}

// "binding" only where the standard holds with equality.
std::string point_line(const BindingPoint& b) {
  const std::string w = where(b);
  return std::string(b.binds ? "binding" : "closest to the standard:") + " junction " + std::to_string(b.junction) +
         " at river mile " + fixed_text(b.mile, 2) + (w.empty() ? "" : " (" + w + ")") + ": DO " + fixed_text(b.do_value, 3) +
         " mg/L against the standard " + fixed_text(b.standard, 2) + " mg/L";
}

std::string percent(double share) { return fixed_text(100.0 * share, 2) + " %"; }

// The concentration rule: the one concentration of each group, allowed and with the margin.
std::string common_concentrations(const AllocationResult& r) {
  // Relies on the rows of a group sharing one concentration under this rule: the first row found
  // stands for the group and the break skips the rest. Groups keep the order of the result's list,
  // and one without a row is left out of both lists.
  std::string allowed, with_mos;
  for (const std::string& g : r.groups) {
    for (const AllocationRow& row : r.rows) {
      if (row.group != g) continue;
      allowed += (allowed.empty() ? "" : ", ") + g + " " + fixed_text(row.conc_allowed, 4);
      with_mos += (with_mos.empty() ? "" : ", ") + g + " " + fixed_text(row.conc_with_mos, 4);
      break;
    }
  }
  return "  one effluent concentration (mg/L): " + allowed + "; with the margin of safety " + with_mos + "\n";
}

std::string factor_line(const LoadFactor& f, AllocationRule rule) {
  // The removal rule's factor is the fraction of the raw concentration that stays, so the removal
  // is its complement: a factor of 0.35 prints as 65.00 %. A smaller factor with the margin of
  // safety thus shows as a larger removal.
  if (rule == AllocationRule::removal) {
    return "  " + f.load + ": removal " + percent(1.0 - f.factor) + " of the raw concentrations, with the margin of safety " +
           percent(1.0 - f.factor_with_mos) + "; " + std::to_string(f.runs) + " model runs, " + f.stopped + "\n";
  }
  const char* on = rule == AllocationRule::concentration ? " on the flow-weighted mean concentration" : "";
  return "  " + f.load + ": factor " + fixed_text(f.factor, 4) + on + ", with the margin of safety " + fixed_text(f.factor_with_mos, 4) +
         "; " + std::to_string(f.runs) + " model runs, " + f.stopped + "\n";
}

const char* share_name(LoadShare s) {
  switch (s) {
    case LoadShare::wasteload: return "WLA";
    case LoadShare::load: return "LA";
    // Any share other than wasteload and load prints as MOS.
    default: return "MOS";
  }
}

}  // namespace

const char* rule_name(AllocationRule rule) {
  switch (rule) {
    case AllocationRule::each: return "each";
    case AllocationRule::concentration: return "concentration";
    case AllocationRule::removal: return "removal";
    // A rule without a case of its own prints as "equal", so a new rule needs a case here.
    default: return "equal";
  }
}

std::string load_table_report(const AllocationResult& r) {
  const LoadTable& t = r.load_table;
  std::ostringstream out;
  out << "\nLOAD TABLE: the loading capacity at the allowed factors = WLA + LA + MOS; margin of safety ";
  // The margin counts as implicit only when a probability is given and no explicit percentage is;
  // with both, the explicit percentage is printed and the probability is not mentioned here.
  if (t.probability && !(t.mos_percent > 0.0)) {
    out << "implicit: the standard missed with a probability of at most " << significant_text(*t.probability);
    // A standard error of NaN, as for a method that has none, drops the parenthesis.
    if (std::isfinite(t.standard_error)) out << " (standard error " << significant_text(t.standard_error, 3) << ")";
    out << '\n';
  } else {
    out << "explicit, " << fixed_text(t.mos_percent, 1) << " % of the allowed loads\n";
  }
  // The widths come from a full pass over all groups, since the header below already needs them.
  NameColumns columns;
  for (const GroupLoadTable& g : t.groups) {
    for (const LoadTableRow& row : g.rows) columns.fit(g.deck, row.reach);
  }
  char line[240];
  const auto names = [&](const std::string& deck, const std::string& reach) { return columns.text(deck, reach); };
  out << '\n' << names("DECK", "REACH");
  std::snprintf(line, sizeof line, "%-5s %-8s %-26s %8s %12s %12s\n", "GROUP", "SHARE", "SOURCE", "MILE", "LB/DAY", "KG/DAY");
  out << line;
  for (const GroupLoadTable& g : t.groups) {
    for (const LoadTableRow& row : g.rows) {
      // NaN marks a share without a river mile; its cell stays blank so that "nan" does not show
      // in the table.
      const std::string mile = std::isnan(row.river_mile) ? "" : fixed_text(row.river_mile, 2);
      std::snprintf(line, sizeof line, "%-5s %-8s %-26s %8s %12.2f %12.2f\n", g.group.c_str(), share_name(row.share),
                    row.source.c_str(), mile.c_str(), row.lb_day, row.kg_day());
      out << names(g.deck, row.reach) << line;
    }
    std::snprintf(line, sizeof line, "%-5s %-8s %-26s %8s %12.2f %12.2f\n", g.group.c_str(), "CAPACITY", "", "",
                  g.capacity_lb_day, g.capacity_kg_day());
    // The capacity belongs to the whole group in its deck, so the reach cell is given an empty
    // name and only filled with blanks.
    out << names(g.deck, "") << line;
  }
  return out.str();
}

std::string allocation_report(const AllocationResult& r, const AllocationRequest& q) {
  std::ostringstream out;
  std::string groups;
  for (const std::string& g : r.groups) groups += (groups.empty() ? "" : ", ") + g;
  out << "ALLOCATION: " << r.before.title << '\n';
  out << "  rule " << rule_name(q.rule) << ", groups " << groups
      << ", margin of safety " << fixed_text(q.mos_percent, 1) << " %, ";
  // Under the removal rule the request's factor range is not printed; the search is described as a
  // removal from 0 to 100 % instead.
  if (q.rule == AllocationRule::removal) {
    out << "removal searched from 0 to 100 %\n";
  } else {
    out << "factors searched from " << shortest_text(static_cast<float>(q.min_factor)) << " to "
        << shortest_text(static_cast<float>(q.max_factor)) << '\n';
  }
  if (r.probability && q.probability) out << criterion_line(*q.probability);
  // A copy with its flag cleared, so that point_line says "closest to the standard:" for the deck
  // as given, whatever the result holds. The word "binding" is kept for points at the answer.
  BindingPoint before = r.binding_before;
  before.binds = false;
  out << "  the deck as given, " << point_line(before) << '\n';
  // The `each` rule is reported in two steps: first every load's own factor with its own closest
  // point, then the common fraction and the combined factors. The other rules need one line per
  // load.
  const bool each = q.rule == AllocationRule::each;
  for (const LoadFactor& f : r.factors) {
    if (each) {
      out << "  " << f.load << ": own factor " << fixed_text(f.own_factor, 4) << " (the other loads as in the deck; "
          << f.runs << " model runs, " << f.stopped << ")\n";
      out << "    " << point_line(f.binding) << '\n';
    } else {
      out << factor_line(f, q.rule);
    }
  }
  if (q.rule == AllocationRule::concentration) out << common_concentrations(r);
  if (each) {
    out << "  together: every own factor times " << fixed_text(r.common_fraction, 4) << " (" << r.combined_runs
        << " model runs, " << r.combined_stopped << ")\n";
    for (const LoadFactor& f : r.factors) {
      out << "  " << f.load << ": combined factor " << fixed_text(f.factor, 4) << ", with the margin of safety "
          << fixed_text(f.factor_with_mos, 4) << '\n';
    }
  }
  // A probabilistic factor is judged over samples of the rates, while these two points come from
  // the deck's own rates. They are labelled so, because the DO there need not sit at the standard.
  if (r.probability) {
    out << outcome_lines(*r.probability);
    out << "  with the deck's rates, " << point_line(r.binding) << '\n';
    out << "  with the deck's rates and the margin of safety, " << point_line(r.binding_with_mos) << '\n';
  } else {
    out << "  " << point_line(r.binding) << '\n';
    out << "  with the margin of safety, " << point_line(r.binding_with_mos) << '\n';
  }
  for (const BindingPoint& b : r.deck_bindings) {
    // Junction 0 means that no junction of the deck has a standard, as junctions count from 1.
    // Otherwise the point is rebuilt with an empty deck name, since the line already starts with
    // it and point_line would repeat it. The values in the braces follow the order of
    // BindingPoint's fields and must change with it.
    if (b.junction == 0) out << "  deck " << b.deck << ": no junction under a DO standard\n";
    else out << "  deck " << b.deck << ", " << point_line(BindingPoint{"", b.reach, b.junction, b.mile, b.do_value, b.standard, b.binds}) << '\n';
  }
  out << "  model runs in all: " << r.runs_made << "\n\n";
  NameColumns columns;
  // Fitted over all rows before the header is written, as in the load table.
  for (const AllocationRow& row : r.rows) columns.fit(row.deck, row.reach);
  const auto names = [&](const std::string& deck, const std::string& reach) { return columns.text(deck, reach); };
  char line[200];
  // The widths here and in the row format below have to match column by column.
  std::snprintf(line, sizeof line, "%-14s %-5s %8s %9s %10s %10s %10s %12s %12s %12s\n", "LOAD", "GROUP", "MILE",
                "FLOW CFS", "MG/L NOW", "ALLOWED", "WITH MOS", "LB/DAY NOW", "ALLOWED", "WITH MOS");
  out << names("DECK", "REACH") << line;
  for (const AllocationRow& row : r.rows) {
    out << names(row.deck, row.reach);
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
