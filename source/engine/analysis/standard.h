#pragma once
// A water-quality standard: the least value a plot record may take over a reach of the river,
// from the STD cards of a measured-data file or one value for the whole river. Every analysis
// that holds a run to standards (uncertainty, allocation) asks this one rule which standard
// applies where: a junction under several, at a point where two reaches meet or where they
// overlap, is held to the strictest (the highest) of them.

#include <cmath>
#include <limits>
#include <vector>

#include "engine/run/model_run.h"
#include "graphics/measured_data.h"

namespace halveron::engine {

struct Standard {
  int record = 0;
  double value = 0;
  // The reach in km, upstream end first as the file gives them; the whole river is the
  // infinite reach.
  double km_upper = -std::numeric_limits<double>::infinity();
  double km_lower = std::numeric_limits<double>::infinity();

  // Its ends belong to it, within a metre, so that a junction at an end computed in single
  // precision is not lost.
  bool covers(double km) const;
  bool whole_river() const { return !(std::isfinite(km_upper) && std::isfinite(km_lower)); }
};

// `value` of `record` at every junction.
Standard whole_river_standard(int record, double value);

// The standards of the measured data, in file order.
std::vector<Standard> standards_of(const graphics::MeasuredData& data);

// Per junction of `profiles` (index junction - 1), the strictest of the standards of
// `record` that cover it; NaN where none does.
std::vector<double> junction_standards(const Profiles& profiles, const std::vector<Standard>& standards, int record);

}  // namespace halveron::engine
