/*
 * Turns measured-data cards into standards and picks, for each junction, the highest one whose
 * reach covers it.
 */
#include "engine/analysis/standard.h"

#include <algorithm>
#include <cmath>

namespace halveron::engine {

namespace {
constexpr double kEndTolerance = 1e-3;  // km
}

bool Standard::covers(double km) const {
  // Taking max and min lets the ends come in either order; the default infinite reach passes both
  // tests for any finite km.
  return km <= std::max(km_upper, km_lower) + kEndTolerance && km >= std::min(km_upper, km_lower) - kEndTolerance;
}

Standard whole_river_standard(int record, double value) {
  Standard s;
  s.record = record;
  s.value = value;
  return s;
}

std::vector<Standard> standards_of(const graphics::MeasuredData& data) {
  std::vector<Standard> out;
  for (int k = 1; k <= std::min(data.n_standards, graphics::kMaxStandards); ++k) {
    out.push_back({data.std_record[k], data.std_value[k], data.std_km_upper[k], data.std_km_lower[k]});
  }
  return out;
}

std::vector<double> junction_standards(const Profiles& p, const std::vector<Standard>& standards, int record) {
  std::vector<double> at(static_cast<std::size_t>(p.points), std::numeric_limits<double>::quiet_NaN());
  for (int j = 1; j <= p.points; ++j) {
    double& t = at[static_cast<std::size_t>(j - 1)];
    for (const Standard& s : standards) {
      // The negated test is true while t is still NaN, so the first covering standard is taken and
      // later ones only when higher.
      if (s.record == record && s.covers(p.value(0, j)) && !(t >= s.value)) t = s.value;
    }
  }
  return at;
}

}  // namespace halveron::engine
