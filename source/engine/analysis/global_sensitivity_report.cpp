/*
 * Turns a finished sensitivity result into a text table, a CSV and chart data; it computes no
 * index, only orders, sums and formats them. The table and the single-output charts take the
 * headline output and the result's own ranking, while the CSV walks all outputs in file order.
 * Whether the quantity is the DO minimum or a plot record decides the shape: a record adds
 * junction columns to the CSV and turns the chart into layers stacked along the river, with an
 * order of importance worked out here. The codes, each output's parameters and the second-order
 * matrix share one index, so they must agree in length and order.
 */
#include "engine/analysis/global_sensitivity_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "engine/files/csv_text.h"

namespace halveron::engine {

namespace {

// Parameters drawn as layers of their own; the rest share one more, so a river chart has at most
// seven.
constexpr std::size_t kLayersShown = 6;

// A number as the tables write it: six significant digits, blank for a missing value.
std::string number(double v) {
  // Infinities come out blank as well as NaN, so neither word reaches the CSV.
  if (!std::isfinite(v)) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// A dash keeps a missing value visible in the text table: intervals without a bootstrap read [-,
// -].
std::string shown(double v, int decimals) { return std::isfinite(v) ? fixed_text(v, decimals) : "-"; }

// Aligns right. Text already as wide as the column is returned whole and pushes the rest of the
// line along; the size test also keeps the unsigned subtraction from wrapping.
std::string padded(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The code in a column of ten after two blanks.
std::string code_column(const std::string& code) {
  std::string line(2, ' ');
  line += code;
  // Codes of up to nine characters end at column 12. A longer one is never cut and still gets one
  // blank: 14 characters make a line of 16, resized to 17.
  line.resize(std::max<std::size_t>(12, line.size() + 1), ' ');
  return line;
}

bool along_river(const SensitivityResult& r) { return r.quantity != kDoMinimumQuantity; }

std::string quantity_text(const SensitivityResult& r) {
  std::string q = r.quantity == kDoMinimumQuantity ? std::string("the DO minimum") : r.quantity_name;
  return r.unit.empty() ? q : q + " (" + r.unit + ")";
}

std::string headline_text(const SensitivityResult& r) {
  std::string text;
  if (r.method == SensitivityMethod::morris) {
    text = "Morris elementary effects on " + quantity_text(r) + ": " + std::to_string(r.samples_used) + " of " +
           std::to_string(r.samples) + " trajectories";
  } else {
    text = "Sobol indices of " + quantity_text(r) + ": " + std::to_string(r.samples_used) + " of " + std::to_string(r.samples) +
           " samples";
  }
  return text + ", seed " + std::to_string(r.seed);
}

// Rows follow the ranking, but the sum runs over all the parameters. One missing S1 makes the sum
// NaN, which prints as a dash.
void sobol_rows(const SensitivityResult& r, const OutputIndices& o, std::string& out) {
  out += "  parameter        S1   S1 95 % interval        ST   ST 95 % interval\n";
  double sum = 0;
  for (std::size_t i : r.ranking(o)) {
    const ParameterIndices& p = o.parameters[i];
    sum += p.s1;
    std::string line = code_column(r.codes[i]);
    line += padded(shown(p.s1, 3), 10) + "   [" + shown(p.s1_low, 3) + ", " + shown(p.s1_high, 3) + "]";
    // The ST column starts at 46, or one blank further on when the S1 interval has already run
    // past it.
    line.resize(std::max<std::size_t>(46, line.size() + 1), ' ');
    line += padded(shown(p.st, 3), 6) + "   [" + shown(p.st_low, 3) + ", " + shown(p.st_high, 3) + "]\n";
    out += line;
  }
  out += "  sum of S1  " + padded(shown(sum, 3), 10) + "   (1 less the sum is the share of interactions)\n";
  if (o.second_order.empty()) return;
  out += "  second order:\n";
  const std::size_t np = r.codes.size();
  for (std::size_t i = 0; i < np; ++i) {
    // Starting at i + 1 names each pair once and skips the diagonal, which is NaN. With three
    // parameters the pair 1, 2 is read at 1 * 3 + 2 = 5.
    for (std::size_t k = i + 1; k < np; ++k) {
      out += "    " + r.codes[i] + " x " + r.codes[k] + "  " + shown(o.second_order[i * np + k], 3) + "\n";
    }
  }
}

void morris_rows(const SensitivityResult& r, const OutputIndices& o, std::string& out) {
  out += "  parameter         mu*          mu       sigma\n";
  for (std::size_t i : r.ranking(o)) {
    const ParameterIndices& p = o.parameters[i];
    // Effects carry the output's unit and can be of any size, hence significant digits here rather
    // than the fixed decimals of the Sobol table.
    out += code_column(r.codes[i]) + padded(number(p.mu_star), 12) + padded(number(p.mu), 12) + padded(number(p.sigma), 12) + "\n";
  }
}

// The parameters whose index along the river is largest somewhere, most important first.
std::vector<std::size_t> largest_along_river(const SensitivityResult& r) {
  std::vector<double> peak(r.codes.size(), 0.0);
  for (const OutputIndices& o : r.outputs) {
    for (std::size_t i = 0; i < peak.size(); ++i) {
      const ParameterIndices& p = o.parameters[i];
      // The running peak must stay the first argument: std::max returns it when the comparison
      // with a NaN fails, so a missing index is passed over and the sort below never meets one.
      // Starting from 0, negative S1 estimates count as 0.
      peak[i] = std::max(peak[i], r.method == SensitivityMethod::morris ? p.mu_star : p.s1);
    }
  }
  std::vector<std::size_t> order(peak.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so parameters with equal peaks keep their file order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return peak[a] > peak[b]; });
  return order;
}

bool of_study(const SensitivityResult& r) { return r.deck_column || r.reach_column; }

graphics::SensitivityChart river_chart(const SensitivityResult& r, graphics::SensitivityChart c) {
  c.kind = graphics::SensitivityChart::Kind::along_river;
  const bool morris = r.method == SensitivityMethod::morris;
  c.value_title = morris ? "mu*" + (r.unit.empty() ? std::string() : " (" + r.unit + ")") : "S1";
  c.shares = !morris;
  for (const OutputIndices& o : r.outputs) c.miles.push_back(o.river_mile);
  const std::vector<std::size_t> order = largest_along_river(r);
  for (std::size_t n = 0; n < order.size(); ++n) {
    // Added once, on reaching the seventh parameter; later ones find it as the last layer. With
    // nine parameters, the seventh to ninth are summed into it, and with six or fewer it does not
    // appear.
    if (n == kLayersShown) c.layers.push_back({"others", std::vector<double>(r.outputs.size(), 0.0)});
    graphics::ProfileLayer& layer = n < kLayersShown ? c.layers.emplace_back() : c.layers.back();
    if (n < kLayersShown) {
      layer.label = r.codes[order[n]];
      layer.values.assign(r.outputs.size(), 0.0);
    }
    for (std::size_t j = 0; j < r.outputs.size(); ++j) {
      const ParameterIndices& p = r.outputs[j].parameters[order[n]];
      // Small negative S1 estimates would pull the stack down, so they count as zero; a NaN also
      // yields 0.0, because the constant comes first.
      layer.values[j] += std::max(0.0, morris ? p.mu_star : p.s1);
    }
  }
  return c;
}

}  // namespace

std::string sensitivity_table(const SensitivityResult& r) {
  std::string out = headline_text(r) + "\n";
  out += "  " + std::to_string(r.runs_made) + " runs, " + std::to_string(r.runs_failed) + " ended with errors\n";
  const OutputIndices* o = r.headline();
  // With no headline output the table ends after the run counts.
  if (o == nullptr) return out;
  if (along_river(r)) {
    const std::string unit = of_study(r) ? " of " + r.unit_names[static_cast<std::size_t>(o->unit)] : std::string();
    out += "  at junction " + std::to_string(o->junction) + unit + " (mile " + shown(o->river_mile, 2) +
           "), where it varies most; every junction in the CSV\n";
  }
  if (r.method == SensitivityMethod::morris) morris_rows(r, *o, out);
  else sobol_rows(r, *o, out);
  return out;
}

std::string sensitivity_csv(const SensitivityResult& r) {
  const bool morris = r.method == SensitivityMethod::morris;
  std::string out = along_river(r) ? "junction,river_mile," : "";
  // Columns are put in front one at a time, so reach goes before deck to give the order deck,
  // reach, junction; the rows below write the same order.
  if (along_river(r) && r.reach_column) out = "reach," + out;
  if (along_river(r) && r.deck_column) out = "deck," + out;
  out += morris ? "parameter,mu_star,mu,sigma" : "parameter,s1,s1_low,s1_high,st,st_low,st_high";
  // The first output decides for the whole file, so all outputs must carry the matrix if the first
  // does.
  const bool second = !morris && !r.outputs.empty() && !r.outputs[0].second_order.empty();
  for (std::size_t k = 0; second && k < r.codes.size(); ++k) out += ",s2_" + r.codes[k];
  out += '\n';
  const std::size_t np = r.codes.size();
  for (const OutputIndices& o : r.outputs) {
    for (std::size_t i = 0; i < np; ++i) {
      const ParameterIndices& p = o.parameters[i];
      if (along_river(r)) {
        if (r.deck_column) out += csv_field(r.unit_decks[static_cast<std::size_t>(o.unit)]) + ',';
        if (r.reach_column) out += csv_field(r.unit_reaches[static_cast<std::size_t>(o.unit)]) + ',';
        out += std::to_string(o.junction);
        out += ',';
        out += number(o.river_mile);
        out += ',';
      }
      out += csv_field(r.codes[i]);
      for (double v : morris ? std::vector<double>{p.mu_star, p.mu, p.sigma}
                             : std::vector<double>{p.s1, p.s1_low, p.s1_high, p.st, p.st_low, p.st_high}) {
        out += ',';
        out += number(v);
      }
      // Writes the parameter's full matrix row, so each pair appears twice and the diagonal is
      // left blank.
      for (std::size_t k = 0; second && k < np; ++k) {
        out += ',';
        out += number(o.second_order[i * np + k]);
      }
      out += '\n';
    }
  }
  return out;
}

graphics::SensitivityChart sensitivity_chart(const SensitivityResult& r) {
  graphics::SensitivityChart c;
  c.title = r.title;
  c.subtitle = headline_text(r);
  if (along_river(r) && of_study(r) && r.headline() != nullptr) {
    // One unit's river: the one where the quantity varies most.
    SensitivityResult one = r;
    const int unit = r.headline()->unit;
    // Works on a copy, as the result is const. Dropping the other units keeps their river miles
    // off this axis and lets the layers be ranked on this unit alone.
    std::erase_if(one.outputs, [&](const OutputIndices& o) { return o.unit != unit; });
    c.subtitle += ", " + r.unit_names[static_cast<std::size_t>(unit)];
    return river_chart(one, c);
  }
  if (along_river(r)) return river_chart(r, c);
  const OutputIndices* o = r.headline();
  // Without an output the chart carries just its title and subtitle.
  if (o == nullptr) return c;
  const std::vector<std::size_t> order = r.ranking(*o);
  if (r.method == SensitivityMethod::morris) {
    c.kind = graphics::SensitivityChart::Kind::morris_scatter;
    const std::string unit = r.unit.empty() ? std::string() : " (" + r.unit + ")";
    c.value_title = "mu*, mean absolute effect" + unit;
    c.sigma_title = "sigma" + unit;
    for (std::size_t i : order) c.points.push_back({r.codes[i], o->parameters[i].mu_star, o->parameters[i].sigma});
    return c;
  }
  c.kind = graphics::SensitivityChart::Kind::sobol_bars;
  c.value_title = "index (share of the variance)";
  double sum = 0;
  for (std::size_t i : order) {
    const ParameterIndices& p = o->parameters[i];
    c.bars.push_back({r.codes[i], p.s1, p.s1_low, p.s1_high, p.st, p.st_low, p.st_high});
    sum += p.s1;
  }
  c.footer = "sum of S1 = " + shown(sum, 3);
  return c;
}

}  // namespace halveron::engine
