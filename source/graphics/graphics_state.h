#pragma once
// What the graphics keep between an execution and the plot window: the profiles read back
// from the plot data files, the run values of the sensitivity curves, the deck title and
// overlay file name, and the label, unit and sensitivity-code tables. One plain record,
// about 1.5 MB, so its owner allocates it on the heap.

#include <array>
#include <cassert>
#include <string>

#include "model/one_based.h"

namespace halveron::graphics {

inline constexpr int kPlotRecords = 40;     // value records 1..40; record 0 is the distance
inline constexpr int kPlotPoints = 3000;    // points a read-back can hold
inline constexpr int kCurves = 2;           // sensitivity curves drawn beside the base profile
inline constexpr int kRunsPerSet = 8;       // value columns of one parameter set
inline constexpr int kUnits = 25;
inline constexpr int kSensCodes = 40;
inline constexpr int kOverlayFiles = 9;

struct GraphicsState {
  int nplot = 1;     // number of plots; always 1
  int plotnum = 1;   // plot shown by the plot window
  int senscurv = 1;  // parameter set whose runs sens_curve holds

  // plot_data(0, i): distance of point i in km; plot_data(r, i), r = 1..40: record r.
  int plot_npoints = 0;
  float& plot_data(int r, int i) { return at(plot_data_, r, i); }
  float plot_data(int r, int i) const { return at(plot_data_, r, i); }

  // sens_curve(r, i, c): record r (1..40) at point i of curve c (1..2).
  float& sens_curve(int r, int i, int c) { return at(sens_curve_[index_of(c, kCurves)], r, i); }
  float sens_curve(int r, int i, int c) const { return at(sens_curve_[index_of(c, kCurves)], r, i); }

  model::OneBased<float, kRunsPerSet> curve_value{};  // value of each run of the set last read

  std::string plot_title = std::string(80, ' ');  // the deck title of the last run
  model::OneBased<std::string, kOverlayFiles> overlay_file = blank_names();  // 30 characters each

  // Labels and units of records 0..40, and the unit names (system 1 English, 2 metric).
  std::array<std::string, kPlotRecords + 1> plot_label{};  // 40 characters each
  std::array<int, kPlotRecords + 1> plot_unit{};
  std::string& unit_name(int unit, int system) { return unit_names_[index_of(unit, kUnits)][index_of(system, 2)]; }
  const std::string& unit_name(int unit, int system) const {
    return unit_names_[index_of(unit, kUnits)][index_of(system, 2)];
  }
  model::OneBased<float, kUnits> unit_factor{};
  model::OneBased<float, kUnits> unit_scale{};

  // Sensitivity parameter codes (8 characters) and descriptions (30 characters).
  model::OneBased<std::string, kSensCodes> senscode{};
  model::OneBased<std::string, kSensCodes> sensdesc{};

 private:
  using Records = std::array<std::array<float, kPlotPoints>, kPlotRecords + 1>;
  static std::size_t index_of(int k, int n) {
    assert(k >= 1 && k <= n);
    (void)n;
    return static_cast<std::size_t>(k - 1);
  }
  static float& at(Records& data, int r, int i) {
    assert(r >= 0 && r <= kPlotRecords && i >= 1 && i <= kPlotPoints);
    return data[static_cast<std::size_t>(r)][static_cast<std::size_t>(i - 1)];
  }
  static float at(const Records& data, int r, int i) {
    assert(r >= 0 && r <= kPlotRecords && i >= 1 && i <= kPlotPoints);
    return data[static_cast<std::size_t>(r)][static_cast<std::size_t>(i - 1)];
  }
  static model::OneBased<std::string, kOverlayFiles> blank_names() {
    model::OneBased<std::string, kOverlayFiles> names;
    names.fill(std::string(30, ' '));
    return names;
  }

  Records plot_data_{};
  std::array<Records, kCurves> sens_curve_{};  // record 0 unused
  std::array<std::array<std::string, 2>, kUnits> unit_names_{};
};

}  // namespace halveron::graphics
