/*
 * Turns a finished uncertainty result into CSV tables, a text summary, and bands and curves for a
 * graph, without running any model. The two tables hand a row formatter to a shared helper, which
 * fills separate strings in parallel and joins them in row order. The summary is put together in
 * sequence from small text helpers, with separate wording for first-order analysis and for
 * sampling. Study results are told from single decks by their deck and reach column flags, and
 * unit names and columns appear only for studies. The parameter distributions passed in must be
 * those the result was made with, since effects and sample columns refer to them by index.
 */
#include "engine/analysis/uncertainty_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "graphics/units.h"
#include "graphics/plot_records.h"
#include "engine/files/csv_text.h"
#include "engine/run/worker_pool.h"

namespace halveron::engine {

namespace {

constexpr float kKmPerMile = 1.609f;

// Gives "-" for NaN and infinities, so that an undefined statistic stays readable in the text.
// Other values are rounded to the given decimals, and text longer than 31 characters is cut.
std::string fixed(double v, int decimals) {
  if (!std::isfinite(v)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string method_name(UncertaintyMethod m) {
  switch (m) {
    case UncertaintyMethod::lhs: return "Latin hypercube";
    case UncertaintyMethod::random: return "random sampling";
    case UncertaintyMethod::foea: return "first-order error analysis";
  }
  // Reached only by a value outside the enumeration, which gets an empty name.
  return {};
}

// Returns the first match in list order, so in a study with the same record in several units it is
// the one listed first. The pointer leads into `r` and holds only while that result's list lives
// unchanged; null means the record was not summarised.
const QuantityStatistics* quantity(const UncertaintyResult& r, int record) {
  for (const QuantityStatistics& q : r.quantities) {
    if (q.record == record) return &q;
  }
  return nullptr;
}

std::string reach_text(const Standard& s) {
  if (s.whole_river()) return fixed(s.value, 2) + " mg/L over the whole river";
  return fixed(s.value, 2) + " mg/L from mile " + fixed(s.km_upper / kKmPerMile, 2) + " to " +
         fixed(s.km_lower / kKmPerMile, 2);
}

// Appends to `out` in the order of r.effects, which comes already ranked; nothing is sorted here.
// Each effect's index must be valid in `distributions`.
void effects_text(const UncertaintyResult& r, const ParameterDistributions& distributions, std::string& out) {
  if (r.method == UncertaintyMethod::foea) {
    out += "Shares of the DO minimum's first-order variance (derivative per unit of change):\n";
  } else {
    out += "Parameters ranked by their rank correlation with the DO minimum (Spearman, partial):\n";
  }
  char line[160];
  for (const ParameterEffect& e : r.effects) {
    const std::string& code = distributions.parameters[e.parameter].code;
    if (r.method == UncertaintyMethod::foea) {
      // The share is a fraction, so 0.425 is shown as 42.5 %. The sign of the derivative is
      // printed even when positive, to show which way the minimum moves.
      std::snprintf(line, sizeof line, "  %-8s %6.1f %%   %+.4g\n", code.c_str(), 100 * e.variance_share, e.derivative);
    } else if (std::isfinite(e.partial_rank_correlation)) {
      // A partial coefficient that is not defined is NaN and takes the branch below, where the
      // dash is padded to end in the same column as the last digit here.
      std::snprintf(line, sizeof line, "  %-8s %+.3f  %+.3f\n", code.c_str(), e.rank_correlation, e.partial_rank_correlation);
    } else {
      std::snprintf(line, sizeof line, "  %-8s %+.3f       -\n", code.c_str(), e.rank_correlation);
    }
    out += line;
  }
  if (r.method == UncertaintyMethod::foea || distributions.correlations.empty()) return;
  // Spearman's coefficient of a correlated parameter carries its partner's effect too.
  out += "Correlated in the distributions file, so their Spearman coefficients share each other's effect:\n";
  for (const RankCorrelation& c : distributions.correlations) {
    std::snprintf(line, sizeof line, "  %s and %s, rank correlation %+.2f\n", distributions.parameters[c.first].code.c_str(),
                  distributions.parameters[c.second].code.c_str(), c.rho);
    out += line;
  }
}

// The junctions left out of the DO minimum, with their miles (a study's unit named before them).
std::string fixed_junctions_text(const std::vector<int>& junctions, const RunResult& base, const std::string& unit) {
  std::string out = "DO fixed by the deck" + (unit.empty() ? std::string() : " of " + unit) +
                    " (left out of the DO minimum and the reaches' minima) at junction";
  out += junctions.size() > 1 ? "s" : "";
  for (std::size_t k = 0; k < junctions.size(); ++k) {
    const int j = junctions[k];
    out += (k == 0 ? " " : ", ") + std::to_string(j);
    // Junction numbers start at 1 and the mile list at 0, hence j - 1. A number outside the base
    // run's profile is still named, but without a mile.
    if (j >= 1 && j <= base.profiles.points) out += " (mile " + fixed(base.profiles.mile[static_cast<std::size_t>(j - 1)], 2) + ")";
  }
  return out + "\n";
}

// A single deck sets neither flag. Everything that indexes unit_names, unit_decks or unit_reaches
// in the reports is guarded by these flags.
bool is_study(const UncertaintyResult& r) { return r.deck_column || r.reach_column; }

// Where a study's DO minimum lies: the share of the clean runs per unit (or, first-order, the
// unit of the run at the means).
std::string minimum_units_text(const UncertaintyResult& r) {
  std::vector<std::size_t> lowest(r.unit_names.size(), 0);
  std::size_t clean = 0;
  for (const RunOutcome& o : r.outcomes) {
    // Failed runs and unit indices outside the name list are left out of both the tally and the
    // divisor, so the shares refer to counted runs alone.
    if (!o.ok || o.do_minimum_unit < 0 || static_cast<std::size_t>(o.do_minimum_unit) >= lowest.size()) continue;
    ++lowest[static_cast<std::size_t>(o.do_minimum_unit)];
    ++clean;
  }
  // With nothing counted there is no share to give; this also keeps the division below from a zero
  // divisor and front() from an empty list.
  if (clean == 0) return {};
  if (r.method == UncertaintyMethod::foea) {
    // In first-order analysis the first outcome is the run at the parameters' means; the others
    // are shifted runs, whose spread over units would say nothing about probability.
    const RunOutcome& o = r.outcomes.front();
    return "DO minimum at the parameters' means in " + r.unit_names[static_cast<std::size_t>(o.do_minimum_unit)] +
           " at mile " + fixed(o.do_minimum_mile, 2) + "\n";
  }
  std::string out = "DO minimum lies in:";
  bool first = true;
  for (std::size_t u = 0; u < lowest.size(); ++u) {
    if (lowest[u] == 0) continue;
    // With 750 of 1000 counted runs lowest in a unit, its share reads 75.0 %. Units that never
    // hold the minimum are not listed.
    out += std::string(first ? " " : ", ") + r.unit_names[u] + " " +
           fixed(100.0 * static_cast<double>(lowest[u]) / static_cast<double>(clean), 1) + " % of runs";
    first = false;
  }
  return out + "\n";
}

// Rows 0..count-1 formatted in pieces on the worker pool, one per core, and joined in order.
std::string rows_text(std::string out, std::size_t count, const std::function<void(std::size_t, std::string&)>& row) {
  constexpr std::size_t kRowsPerPiece = 256;
  // Rounds up so that a last, shorter piece is kept: 600 rows make (600 + 255) / 256 = 3 pieces,
  // the third holding rows 512 to 599.
  std::vector<std::string> pieces((count + kRowsPerPiece - 1) / kRowsPerPiece);
  parallel_for(pieces.size(), 0, [&](std::size_t k) {
    // Each piece has its own string, so no lock is needed, and joining by piece index restores row
    // order whichever thread ends first.
    for (std::size_t i = k * kRowsPerPiece; i < std::min(count, (k + 1) * kRowsPerPiece); ++i) row(i, pieces[k]);
  });
  // Summing the sizes first lets the joined text be allocated once instead of growing with each
  // piece.
  std::size_t size = out.size();
  for (const std::string& piece : pieces) size += piece.size();
  out.reserve(size);
  for (const std::string& piece : pieces) out += piece;
  return out;
}

}  // namespace

std::string statistics_csv(const UncertaintyResult& r) {
  // A row block per unit and junction: (unit, junction - 1) in order; a single deck's units
  // are the deck alone, with no column naming it.
  std::vector<std::pair<std::size_t, int>> rows;
  // A single deck has no unit_bases; it counts as one unit, index 0, whose profiles are those of
  // r.base.
  const std::size_t units = std::max<std::size_t>(r.unit_bases.size(), 1);
  for (std::size_t u = 0; u < units; ++u) {
    const Profiles& p = r.unit_bases.empty() ? r.base.profiles : r.unit_bases[u].profiles;
    for (int j = 0; j < std::max(p.points, 0); ++j) rows.emplace_back(u, j);
  }
  std::string heading = "junction,river_mile,river_km,quantity,unit,base,mean,sd,p05,p25,p50,p75,p95,p_below_standard\n";
  // Reach is put in front before deck, so a table with both starts with deck, then reach. The
  // names in each row must follow the same order.
  if (r.reach_column) heading = "reach," + heading;
  if (r.deck_column) heading = "deck," + heading;
  return rows_text(heading, rows.size(), [&](std::size_t row, std::string& out) {
    // A pair (1, 4) stands for junction 5 of the second unit. One such pair writes a line for each
    // modelled quantity of that unit.
    const auto [u, at] = rows[row];
    const Profiles& p = r.unit_bases.empty() ? r.base.profiles : r.unit_bases[u].profiles;
    const int j = at + 1;
    std::string names;
    if (r.deck_column) names += csv_field(r.unit_decks[u]) + ',';
    if (r.reach_column) names += csv_field(r.unit_reaches[u]) + ',';
    for (const QuantityStatistics& q : r.quantities) {
      // Passes over other units' quantities, the extra record, and quantities with no cell for
      // this junction, which would otherwise be read past the end.
      if (static_cast<std::size_t>(q.unit_index) != u || !q.modelled || q.cells.size() < static_cast<std::size_t>(j)) continue;
      const CellSummary& c = q.cells[static_cast<std::size_t>(j - 1)];
      // Miles, base values and cells are indexed from 0, but value() takes the junction number
      // itself, so j is used there without subtracting.
      out += names + std::to_string(j) + ',' + significant_text(p.mile[static_cast<std::size_t>(j - 1)], 6, "") + ',' +
             significant_text(p.value(0, j), 6, "") + ',' + q.name + ',' + q.unit + ',' +
             significant_text(q.base[static_cast<std::size_t>(j - 1)], 6, "") + ',' + significant_text(c.mean, 6, "") +
             ',' + significant_text(c.sd, 6, "");
      // The quantiles are written in their stored order, which has to match the p05 to p95 columns
      // of the heading.
      for (double v : c.quantile) out += ',' + significant_text(v, 6, "");
      // Only dissolved oxygen has a probability below standard; other quantities leave the field
      // empty, keeping the number of columns equal.
      out += ',' + (q.record == graphics::record::dissolved_oxygen ? significant_text(c.below, 6, "") : std::string()) +
             '\n';
    }
  });
}

std::string samples_csv(const UncertaintyResult& r, const ParameterDistributions& distributions) {
  std::string heading = "run";
  for (const UncertainParameter& p : distributions.parameters) heading += ',' + p.code;
  heading += is_study(r) ? ",do_minimum,do_minimum_mile,do_minimum_unit,ok\n" : ",do_minimum,do_minimum_mile,ok\n";
  return rows_text(std::move(heading), std::min(r.samples.runs, r.outcomes.size()), [&](std::size_t i, std::string& out) {
    const RunOutcome& o = r.outcomes[i];
    // Runs that never started get no line. Run numbers still come from the position in the sample
    // matrix, so a cancelled analysis can show gaps in them.
    if (!o.made) return;
    out += std::to_string(i + 1);
    for (std::size_t k = 0; k < r.samples.parameters; ++k) out += ',' + significant_text(r.samples.at(i, k), 6, "");
    // A failed run keeps its parameter values but has empty DO fields: its line ends in ",,,0" for
    // a single deck and ",,,,0" for a study, which has the unit column too.
    const bool with_do = o.ok && r.has_do;
    out += ',' + (with_do ? significant_text(o.do_minimum, 6, "") : std::string()) + ',' +
           (with_do ? significant_text(o.do_minimum_mile, 6, "") : std::string()) + ',';
    if (is_study(r)) out += (with_do ? csv_field(r.unit_names[static_cast<std::size_t>(o.do_minimum_unit)]) : std::string()) + ',';
    out += std::string(o.ok ? "1" : "0") + '\n';
  });
}

std::string summary_text(const UncertaintyResult& r, const ParameterDistributions& distributions) {
  std::string out = "Uncertainty analysis by " + method_name(r.method);
  // First-order analysis works from central differences and draws nothing at random, so it has no
  // seed to report.
  if (r.method != UncertaintyMethod::foea) out += ", seed " + std::to_string(r.seed);
  out += "\nRuns: " + std::to_string(r.runs_made) + " of " + std::to_string(r.runs_requested) + ", failed " +
         std::to_string(r.runs_failed) + "\n";
  if (!r.exact_quantiles) out += "Profile percentiles estimated by the P-square sketch (too many runs to keep)\n";
  // Everything further down, the ranked effects included, is about the DO minimum, so the summary
  // ends here without it.
  if (!r.has_do) return out + "Dissolved oxygen is not modelled: no DO statistics\n";
  if (!is_study(r) && !r.fixed_do_junctions.empty()) out += fixed_junctions_text(r.fixed_do_junctions, r.base, "");
  // The three lists are read with the same unit index and must therefore run parallel. Units with
  // no fixed junctions add no line.
  for (std::size_t u = 0; is_study(r) && u < r.unit_fixed_do.size(); ++u) {
    if (!r.unit_fixed_do[u].empty()) out += fixed_junctions_text(r.unit_fixed_do[u], r.unit_bases[u], r.unit_names[u]);
  }
  const DistributionSummary& m = r.do_minimum;
  // Quantile positions 0, 2 and 4 are p05, p50 and p95; positions 1 and 3, the quartiles, are not
  // shown here.
  out += "DO minimum (mg/L): mean " + fixed(m.mean, 3) + ", sd " + fixed(m.sd, 3) + ", p05 " + fixed(m.quantile[0], 3) +
         ", p50 " + fixed(m.quantile[2], 3) + ", p95 " + fixed(m.quantile[4], 3) +
         (r.method == UncertaintyMethod::foea ? " (mean at the parameters' means; percentiles as if normal)\n" : "\n");
  if (is_study(r)) out += minimum_units_text(r);
  if (!r.standards.empty()) {
    out += r.method == UncertaintyMethod::foea ? "Probability that DO falls below the standard in its reach (normal approximation):\n"
                                               : "Probability that DO falls below the standard in its reach:\n";
    for (const StandardOutcome& s : r.standards) {
      const std::string unit = is_study(r) ? r.unit_names[static_cast<std::size_t>(s.unit_index)] + ": " : std::string();
      out += "  " + unit + reach_text(s.standard) + ": " + fixed(s.probability, 3) + "\n";
    }
  }
  effects_text(r, distributions, out);
  return out;
}

graphics::GraphOverlays uncertainty_overlays(const UncertaintyResult& r, int record) {
  graphics::GraphOverlays o;
  const QuantityStatistics* q = quantity(r, record);
  // A record that was not summarised gives empty overlays, so a caller can ask for any record
  // without checking first.
  if (q == nullptr || q->cells.empty()) return o;
  // Collects one quantile level along the river, one point per junction, narrowed to float for the
  // graph.
  auto profile = [&](std::size_t level) {
    std::vector<float> v;
    for (const CellSummary& c : q->cells) v.push_back(static_cast<float>(c.quantile[level]));
    return v;
  };
  // Levels pair up from the outside in: 0 with 4 bounds the wide band, 1 with 3 the inner one, and
  // 2 is the median curve.
  o.bands.push_back({profile(0), profile(4), graphics::rgb(255, 215, 215), "5-95 %"});
  o.bands.push_back({profile(1), profile(3), graphics::rgb(250, 160, 160), "25-75 %"});
  o.curves.push_back({profile(2), graphics::rgb(128, 0, 0), graphics::LineStyle::dashed, "median"});
  return o;
}

void fill_graph(const RunResult& run, graphics::GraphicsState& g) {
  graphics::fill_unit_tables(g);
  const Profiles& p = run.profiles;
  // A run with more junctions than the plot table holds is cut at kPlotPoints, which keeps the
  // copy below within the table.
  g.plot_npoints = std::min(p.points, graphics::kPlotPoints);
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    for (int i = 1; i <= g.plot_npoints; ++i) g.plot_data(r, i) = p.value(r, i);
  }
  g.plot_title = run.title;
  // The title is given a fixed width of 80 characters: shorter ones are padded with blanks, longer
  // ones cut.
  g.plot_title.resize(80, ' ');
  graphics::set_conservative_unit(g, run.cons_code);
}

}  // namespace halveron::engine
