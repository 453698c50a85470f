// The station means of the measured data as the observations of a calibration.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/analysis/calibration.h"
#include "graphics/plot_records.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

constexpr double kKmPerMile = 1.609;
// Stations are read in kilometres (mile times 1.609 in single precision); the mile is taken
// back to this many decimals, so that a station given at a junction's mile lies on it.
constexpr double kMileDecimals = 1e4;

// A flag of 0 marks a record that no switch of the run governs, so it counts as modelled in every
// run; any other flag is an index into the run's own switches. The record number is not checked
// here, so callers pass 1 to kRecords.
bool modelled(const RunResult& base, int r) {
  const int flag = graphics::plot_record_row(r).modelled;
  return flag == 0 || base.modelled[static_cast<std::size_t>(flag)];
}

// Records whose values lie at the junctions, where the profiles give the river miles.
bool fittable(int r) {
  const graphics::PlotRecordRow& row = graphics::plot_record_row(r);
  return !graphics::is_reserved(row) && row.place == graphics::RecordPlace::junction;
}

double station_mile(const graphics::MeasuredData& data, int k) {
  return std::round(data.station_km[k] / kKmPerMile * kMileDecimals) / kMileDecimals;
}

bool has_stations(const graphics::MeasuredData& data, int r) {
  for (int k = 1; k <= data.n_stations; ++k) {
    if (data.meas_present(r, k) == 1) return true;
  }
  return false;
}

// The junction below which the mile lies (the pair junction, junction + 1 brackets it) and
// the fraction of the way; false off the river.
bool place(const Profiles& p, double mile, int& junction, double& fraction) {
  // Half a unit of the last decimal kept, 0.00005 mile, so that rounding cannot push a station at
  // the first or last junction off the river.
  const double tolerance = 0.5 / kMileDecimals;
  for (int i = 1; i < p.points; ++i) {
    const double a = p.mile[static_cast<std::size_t>(i - 1)];
    const double b = p.mile[static_cast<std::size_t>(i)];
    // Taking the smaller and the larger of the two miles lets the river be numbered in either
    // direction. The first pair that brackets the mile wins, so a station on junction 3 is placed
    // as junction 2 with fraction 1.
    if (mile < std::min(a, b) - tolerance || mile > std::max(a, b) + tolerance) continue;
    junction = i;
    // With a = 10, b = 8 and mile 9.5 the fraction is -0.5 / -2 = 0.25. Two junctions at one mile
    // would divide by zero, hence the test; the clamp takes off what the tolerance let through
    // beyond either end.
    fraction = a == b ? 0.0 : std::clamp((mile - a) / (b - a), 0.0, 1.0);
    return true;
  }
  // A profile of one point has no pair for the loop to test, so its single junction is compared
  // directly.
  if (p.points == 1 && std::abs(mile - p.mile[0]) <= tolerance) {
    junction = 1;
    fraction = 0.0;
    return true;
  }
  return false;
}

// The sample standard deviation of the means; 0 for fewer than two.
double spread_of_means(const std::vector<Observation>& obs) {
  if (obs.size() < 2) return 0.0;
  double mean = 0.0;
  for (const Observation& o : obs) mean += o.measured;
  mean /= static_cast<double>(obs.size());
  double ss = 0.0;
  for (const Observation& o : obs) ss += (o.measured - mean) * (o.measured - mean);
  // Means of 4, 6 and 8 have a sum of squares of 8 about their mean of 6; divided by n - 1 = 2
  // this gives a deviation of 2.
  return std::sqrt(ss / static_cast<double>(obs.size() - 1));
}

std::vector<int> default_records(const graphics::MeasuredData& data, const RunResult& base) {
  std::vector<int> records;
  for (int r = 1; r <= kRecords; ++r) {
    if (fittable(r) && modelled(base, r) && has_stations(data, r)) records.push_back(r);
  }
  return records;
}

// With `lenient`, a record the deck does not model or has no station of is passed over (one
// deck of several need not have every quantity) instead of refused; it is left out of `kept`.
bool check_records(const graphics::MeasuredData& data, const RunResult& base, const std::vector<int>& records,
                   bool lenient, std::vector<int>& kept, std::string& error) {
  // `kept` must not be the same vector as `records`, since clearing it would empty the list about
  // to be read.
  kept.clear();
  for (int r : records) {
    if (r < 1 || r > kRecords) {
      error = "there is no plot record " + std::to_string(r) + " (records are 1 to 40)";
      return false;
    }
    if (graphics::is_reserved(graphics::plot_record_row(r))) {
      error = "record " + std::to_string(r) + " is reserved: it holds no model quantity";
      return false;
    }
    if (!fittable(r)) {
      error = record_label(r) + " is given per channel, not at the junctions: it cannot be fitted";
      return false;
    }
    // This comes after the checks for range, reserved and per channel, so a record that can be
    // fitted nowhere is refused even when lenient.
    if (lenient && (!modelled(base, r) || !has_stations(data, r))) continue;
    if (!modelled(base, r)) {
      error = "the deck does not model " + record_label(r);
      return false;
    }
    if (!has_stations(data, r)) {
      error = "no station of the measured data has " + record_label(r);
      return false;
    }
    kept.push_back(r);
  }
  return true;
}

// The observations of record r: every station with a value, on the river.
std::vector<Observation> observations_of(const graphics::MeasuredData& data, const RunResult& base, int r,
                                         double weight, std::vector<std::string>& notes) {
  std::vector<Observation> obs;
  for (int k = 1; k <= data.n_stations; ++k) {
    if (data.meas_present(r, k) != 1) continue;
    Observation o;
    o.record = r;
    o.station = k;
    o.label = std::string(records::trimmed(data.station_label[k]));
    o.mile = station_mile(data, k);
    o.measured = data.meas_mean(r, k);
    o.minimum = data.meas_min(r, k);
    o.maximum = data.meas_max(r, k);
    o.weight = weight;
    // A station off the river is dropped before the spreads are worked out, so its mean has no
    // part in the standard deviation below.
    if (!place(base.profiles, o.mile, o.junction, o.fraction)) {
      char text[160];
      std::snprintf(text, sizeof text, "station %s at mile %.2f lies off the river: its %s is not fitted", o.label.c_str(),
                    o.mile, record_label(r).c_str());
      notes.emplace_back(text);
      continue;
    }
    const double range = static_cast<double>(data.meas_max(r, k)) - data.meas_min(r, k);
    // Zero marks a station without a usable range; the second pass below fills it in once the
    // means of all the record's stations are known.
    o.spread = range > 0.0 ? range : 0.0;
    obs.push_back(o);
  }
  const double sd = spread_of_means(obs);
  bool assumed = false;
  for (Observation& o : obs) {
    if (o.spread > 0.0) continue;
    // The residual is divided by the spread, so it must end up positive. A station with minimum 4
    // and maximum 7 keeps its own 3; one without a range takes the deviation of the record's
    // means, or 1 when there is a single station or the means are all equal.
    o.spread = sd > 0.0 ? sd : 1.0;
    assumed = assumed || sd <= 0.0;
  }
  if (assumed) {
    notes.push_back(record_label(r) + ": no station range and no spread between stations; its residuals are taken "
                    "in its own unit");
  }
  return obs;
}

}  // namespace

bool build_observations(const graphics::MeasuredData& data, const RunResult& base, const std::vector<int>& records,
                        const std::vector<QuantityWeight>& weights, std::vector<Observation>& observations,
                        std::vector<std::string>& notes, std::string& error) {
  // The observations start afresh, while `notes` is only added to, so messages already in it stay.
  observations.clear();
  std::vector<int> chosen = records.empty() ? default_records(data, base) : records;
  if (chosen.empty()) {
    error = "no station of the measured data has a quantity the deck models";
    return false;
  }
  // The list is passed as a copy because `chosen` is also the output, which check_records clears
  // before it reads its input.
  if (!check_records(data, base, std::vector<int>(chosen), false, chosen, error)) return false;
  for (const QuantityWeight& w : weights) {
    if (std::find(chosen.begin(), chosen.end(), w.record) == chosen.end()) {
      error = "a weight is given for " + record_label(w.record) + ", which is not fitted";
      return false;
    }
  }
  unit_observations(data, base, chosen, weights, observations, notes);
  if (observations.empty()) {
    error = "no station of the fitted quantities lies on the river";
    return false;
  }
  return true;
}

bool fitted_records(const graphics::MeasuredData& data, const RunResult& base, const std::vector<int>& records,
                    std::vector<int>& chosen, std::string& error) {
  // Unlike build_observations, an empty choice is no error here: the call succeeds with `chosen`
  // empty, and the unit simply adds no observation.
  if (records.empty()) {
    chosen = default_records(data, base);
    return true;
  }
  return check_records(data, base, records, true, chosen, error);
}

void unit_observations(const graphics::MeasuredData& data, const RunResult& base, const std::vector<int>& records,
                       const std::vector<QuantityWeight>& weights, std::vector<Observation>& observations,
                       std::vector<std::string>& notes) {
  for (int r : records) {
    double weight = 1.0;
    for (const QuantityWeight& w : weights) {
      // The last entry for a record wins, and its scope is not looked at, so the list should hold
      // only weights meant for this unit.
      if (w.record == r) weight = w.weight;
    }
    const std::vector<Observation> obs = observations_of(data, base, r, weight, notes);
    observations.insert(observations.end(), obs.begin(), obs.end());
  }
}

std::string record_label(int r) {
  const std::string_view caption = graphics::plot_record_row(r).caption;
  return "record " + std::to_string(r) + (caption.empty() ? "" : " (" + std::string(caption) + ")");
}

std::vector<bool> influenced_observations(const Eigen::MatrixXd& jacobian, const std::vector<Observation>& obs,
                                          std::vector<std::string>& notes, const std::vector<std::string>& unit_labels) {
  // Eigen's maxCoeff needs at least one coefficient, so an empty Jacobian is given 0. Row i of the
  // Jacobian must belong to obs[i].
  const double largest = jacobian.size() == 0 ? 0.0 : jacobian.cwiseAbs().maxCoeff();
  std::vector<std::pair<int, int>> groups;  // (unit, record), in the order of the observations
  for (const Observation& o : obs) {
    const std::pair<int, int> g{o.unit, o.record};
    if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
  }
  const auto in = [](const Observation& o, const std::pair<int, int>& g) { return o.unit == g.first && o.record == g.second; };
  std::vector<bool> keep(obs.size(), true);
  for (const auto& g : groups) {
    double most = 0.0;
    for (std::size_t i = 0; i < obs.size(); ++i) {
      if (in(obs[i], g)) most = std::max(most, jacobian.row(static_cast<Eigen::Index>(i)).cwiseAbs().maxCoeff());
    }
    // A record stays or goes as a whole: one station that responds keeps the others, even those
    // whose rows are zero. With a largest entry of 50 the record needs an entry above 5e-9. If the
    // whole Jacobian is zero, every record is left out.
    if (largest > 0.0 && most > 1e-10 * largest) continue;
    for (std::size_t i = 0; i < obs.size(); ++i) {
      if (in(obs[i], g)) keep[i] = false;
    }
    const std::size_t u = static_cast<std::size_t>(g.first);
    // A unit without a label, as when the default empty list is passed, gets its note without a
    // prefix.
    const std::string prefix = u < unit_labels.size() ? unit_labels[u] + ": " : "";
    notes.push_back(prefix + record_label(g.second) +
                    ": none of the fitted codes changes it at the stations; it is left out of the fit");
  }
  return keep;
}

// The junction and fraction found on the base run are used again, so the profiles must have the
// same junctions as that run. With 6 at the junction, 5 at the next and a fraction of 0.25 the
// value is 5.75.
double modelled_at(const Profiles& p, const Observation& o) {
  const double a = p.value(o.record, o.junction);
  // The last junction has no next one to read; this is the case of a profile with one point.
  if (o.junction >= p.points) return a;
  return a + o.fraction * (p.value(o.record, o.junction + 1) - a);
}

}  // namespace halveron::engine
