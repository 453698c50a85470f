#pragma once
// Measured field data, standards, markers and segment boundaries drawn over the predicted
// profiles, and read_observations, the reader of the measured-data ("overlay plot") file.

#include <array>
#include <cassert>
#include <string>

#include "graphics/graphics_state.h"
#include "model/one_based.h"
#include "model/run.h"

namespace halveron::graphics {

inline constexpr int kMaxStations = 30;
inline constexpr int kMaxStandards = 30;
inline constexpr int kMaxMarkers = 30;
inline constexpr int kMaxBoundaries = 10;

// A value per plot record 1..40 and station 1..30.
template <typename T>
class ByRecordStation {
 public:
  T& operator()(int r, int k) { return data_[index(r, k)]; }
  const T& operator()(int r, int k) const { return data_[index(r, k)]; }

 private:
  static std::size_t index(int r, int k) {
    assert(r >= 1 && r <= kPlotRecords && k >= 1 && k <= kMaxStations);
    return static_cast<std::size_t>((r - 1) * kMaxStations + (k - 1));
  }
  std::array<T, kPlotRecords * kMaxStations> data_{};
};

struct MeasuredData {
  int n_stations = 0;
  int n_standards = 0;
  int n_markers = 0;
  int n_boundaries = 0;

  model::OneBased<float, kMaxStations> station_km{};
  model::OneBased<float, kMaxStations> station_mile{};  // as the file gives it
  model::OneBased<std::string, kMaxStations> station_label{};  // 3 characters each
  ByRecordStation<int> meas_present;  // 1 when a data card gave the record for the station
  ByRecordStation<float> meas_min, meas_mean, meas_max;

  model::OneBased<int, kMaxStandards> std_record{};
  model::OneBased<float, kMaxStandards> std_value{}, std_km_upper{}, std_km_lower{};

  model::OneBased<float, kMaxMarkers> marker_km{};
  model::OneBased<std::string, kMaxMarkers> marker_label{};  // 40 characters each

  model::OneBased<float, kMaxBoundaries> boundary_km{};

  int par_count = 0;  // first number of the NUM card; read, not used

  MeasuredData();
};

// Where read_observations reads from and where its messages go.
struct ObsSource {
  int plotnum = 1;
  std::string overlay_file;          // the name as given in the deck (30 columns); blank: no data
  std::string directory;             // a relative name is opened in this directory (empty: current)
  model::MessageSink* window = nullptr;
  std::string report_path;           // the closed report, to which a copy of every message is appended
};

// Resets `obs` and reads the measured-data file into it; every problem reported adds 1 to
// `nerror`. Whatever was read before a problem stays in `obs`.
void read_observations(MeasuredData& obs, const ObsSource& source, int& nerror);

}  // namespace halveron::graphics
