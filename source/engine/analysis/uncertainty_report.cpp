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
  return {};
}

const QuantityStatistics* quantity(const UncertaintyResult& r, int record) {
  for (const QuantityStatistics& q : r.quantities) {
    if (q.record == record) return &q;
  }
  return nullptr;
}

std::string reach_text(const Standard& s) {
  return fixed(s.value, 2) + " mg/L from mile " + fixed(s.km_upper / kKmPerMile, 2) + " to " +
         fixed(s.km_lower / kKmPerMile, 2);
}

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
      std::snprintf(line, sizeof line, "  %-8s %6.1f %%   %+.4g\n", code.c_str(), 100 * e.variance_share, e.derivative);
    } else if (std::isfinite(e.partial_rank_correlation)) {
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

// The junctions left out of the DO minimum, with their miles.
std::string fixed_junctions_text(const UncertaintyResult& r) {
  std::string out = "DO fixed by the deck (left out of the DO minimum and the reaches' minima) at junction";
  out += r.fixed_do_junctions.size() > 1 ? "s" : "";
  for (std::size_t k = 0; k < r.fixed_do_junctions.size(); ++k) {
    const int j = r.fixed_do_junctions[k];
    out += (k == 0 ? " " : ", ") + std::to_string(j);
    if (j >= 1 && j <= r.base.profiles.points) out += " (mile " + fixed(r.base.profiles.mile[static_cast<std::size_t>(j - 1)], 2) + ")";
  }
  return out + "\n";
}

// Rows 0..count-1 formatted in pieces on the worker pool, one per core, and joined in order.
std::string rows_text(std::string out, std::size_t count, const std::function<void(std::size_t, std::string&)>& row) {
  constexpr std::size_t kRowsPerPiece = 256;
  std::vector<std::string> pieces((count + kRowsPerPiece - 1) / kRowsPerPiece);
  parallel_for(pieces.size(), 0, [&](std::size_t k) {
    for (std::size_t i = k * kRowsPerPiece; i < std::min(count, (k + 1) * kRowsPerPiece); ++i) row(i, pieces[k]);
  });
  std::size_t size = out.size();
  for (const std::string& piece : pieces) size += piece.size();
  out.reserve(size);
  for (const std::string& piece : pieces) out += piece;
  return out;
}

}  // namespace

std::string statistics_csv(const UncertaintyResult& r) {
  const Profiles& p = r.base.profiles;
  const std::string heading = "junction,river_mile,river_km,quantity,unit,base,mean,sd,p05,p25,p50,p75,p95,p_below_standard\n";
  return rows_text(heading, static_cast<std::size_t>(std::max(p.points, 0)), [&](std::size_t row, std::string& out) {
    const int j = static_cast<int>(row) + 1;
    for (const QuantityStatistics& q : r.quantities) {
      if (!q.modelled || q.cells.size() < static_cast<std::size_t>(j)) continue;
      const CellSummary& c = q.cells[static_cast<std::size_t>(j - 1)];
      out += std::to_string(j) + ',' + significant_text(p.mile[static_cast<std::size_t>(j - 1)], 6, "") + ',' +
             significant_text(p.value(0, j), 6, "") + ',' + q.name + ',' + q.unit + ',' +
             significant_text(q.base[static_cast<std::size_t>(j - 1)], 6, "") + ',' + significant_text(c.mean, 6, "") +
             ',' + significant_text(c.sd, 6, "");
      for (double v : c.quantile) out += ',' + significant_text(v, 6, "");
      out += ',' + (q.record == graphics::record::dissolved_oxygen ? significant_text(c.below, 6, "") : std::string()) +
             '\n';
    }
  });
}

std::string samples_csv(const UncertaintyResult& r, const ParameterDistributions& distributions) {
  std::string heading = "run";
  for (const UncertainParameter& p : distributions.parameters) heading += ',' + p.code;
  heading += ",do_minimum,do_minimum_mile,ok\n";
  return rows_text(std::move(heading), std::min(r.samples.runs, r.outcomes.size()), [&](std::size_t i, std::string& out) {
    const RunOutcome& o = r.outcomes[i];
    if (!o.made) return;
    out += std::to_string(i + 1);
    for (std::size_t k = 0; k < r.samples.parameters; ++k) out += ',' + significant_text(r.samples.at(i, k), 6, "");
    const bool with_do = o.ok && r.has_do;
    out += ',' + (with_do ? significant_text(o.do_minimum, 6, "") : std::string()) + ',' +
           (with_do ? significant_text(o.do_minimum_mile, 6, "") : std::string()) + ',' + (o.ok ? "1" : "0") + '\n';
  });
}

std::string summary_text(const UncertaintyResult& r, const ParameterDistributions& distributions) {
  std::string out = "Uncertainty analysis by " + method_name(r.method);
  if (r.method != UncertaintyMethod::foea) out += ", seed " + std::to_string(r.seed);
  out += "\nRuns: " + std::to_string(r.runs_made) + " of " + std::to_string(r.runs_requested) + ", failed " +
         std::to_string(r.runs_failed) + "\n";
  if (!r.exact_quantiles) out += "Profile percentiles estimated by the P-square sketch (too many runs to keep)\n";
  if (!r.has_do) return out + "Dissolved oxygen is not modelled: no DO statistics\n";
  if (!r.fixed_do_junctions.empty()) out += fixed_junctions_text(r);
  const DistributionSummary& m = r.do_minimum;
  out += "DO minimum (mg/L): mean " + fixed(m.mean, 3) + ", sd " + fixed(m.sd, 3) + ", p05 " + fixed(m.quantile[0], 3) +
         ", p50 " + fixed(m.quantile[2], 3) + ", p95 " + fixed(m.quantile[4], 3) +
         (r.method == UncertaintyMethod::foea ? " (mean at the parameters' means; percentiles as if normal)\n" : "\n");
  if (!r.standards.empty()) {
    out += r.method == UncertaintyMethod::foea ? "Probability that DO falls below the standard in its reach (normal approximation):\n"
                                               : "Probability that DO falls below the standard in its reach:\n";
    for (const StandardOutcome& s : r.standards) out += "  " + reach_text(s.standard) + ": " + fixed(s.probability, 3) + "\n";
  }
  effects_text(r, distributions, out);
  return out;
}

graphics::GraphOverlays uncertainty_overlays(const UncertaintyResult& r, int record) {
  graphics::GraphOverlays o;
  const QuantityStatistics* q = quantity(r, record);
  if (q == nullptr || q->cells.empty()) return o;
  auto profile = [&](std::size_t level) {
    std::vector<float> v;
    for (const CellSummary& c : q->cells) v.push_back(static_cast<float>(c.quantile[level]));
    return v;
  };
  o.bands.push_back({profile(0), profile(4), graphics::rgb(255, 215, 215), "5-95 %"});
  o.bands.push_back({profile(1), profile(3), graphics::rgb(250, 160, 160), "25-75 %"});
  o.curves.push_back({profile(2), graphics::rgb(128, 0, 0), graphics::LineStyle::dashed, "median"});
  return o;
}

void fill_graph(const RunResult& run, graphics::GraphicsState& g) {
  graphics::fill_unit_tables(g);
  const Profiles& p = run.profiles;
  g.plot_npoints = std::min(p.points, graphics::kPlotPoints);
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    for (int i = 1; i <= g.plot_npoints; ++i) g.plot_data(r, i) = p.value(r, i);
  }
  g.plot_title = run.title;
  g.plot_title.resize(80, ' ');
  graphics::set_conservative_unit(g, run.cons_code);
}

}  // namespace halveron::engine
