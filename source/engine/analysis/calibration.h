#pragma once
// Calibration: the sensitivity codes fitted at once to the station means of a measured-data
// file by bounded least squares, with the goodness of fit before and after, the parameters'
// standard errors, intervals and correlations, and the profiles of the fitted run.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis/analysis_result.h"
#include "engine/analysis/fit_metrics.h"
#include "engine/analysis/fit_statistics.h"
#include "engine/analysis/least_squares.h"
#include "engine/run/model_run.h"
#include "graphics/measured_data.h"

namespace halveron::engine {

enum class FitMethod { local, global };

// One code to fit, with its range in the code's unit (per cent; degrees for TEMP).
struct FitParameter {
  std::string code;
  double lower = 0.0;
  double upper = 0.0;
};

// The code with its default range: -90 to +500 per cent, -10 to +10 degrees for TEMP.
// False for an unknown code.
bool default_range(const std::string& code, FitParameter& parameter);

struct QuantityWeight {
  int record = 0;  // plot record 1..40
  double weight = 1.0;
};

struct CalibrationRequest {
  std::vector<FitParameter> parameters;
  std::vector<int> records;             // empty: every record with stations and a modelled quantity
  std::vector<QuantityWeight> weights;  // a record not named weighs 1
  FitMethod method = FitMethod::local;
  std::uint64_t seed = 1;               // of the global search
  int global_points = 0;                // the global search's model runs; 0: 200 per parameter, and 200 more
  int jobs = 0;                         // model runs at once; 0: one per core
  Progress progress;                    // on_progress(model runs made, the most the fit may make)
};

// One station mean that the fit matches.
struct Observation {
  int record = 0;
  int station = 0;       // 1.. in the order of the file
  std::string label;
  double mile = 0.0;
  double measured = 0.0;  // the station mean
  double minimum = 0.0, maximum = 0.0;  // the station's range as the file gives it
  double spread = 1.0;    // what the residual is divided by, in the quantity's unit
  double weight = 1.0;
  int junction = 0;       // the station lies between this junction and the next
  double fraction = 0.0;  // of the way from that junction's mile to the next one's
};

// The observations of `records` (empty: every record of a quantity the run modelled, at the
// junctions, that has stations) in the measured data, placed on the river of `base`. False, with the reason,
// when a record cannot be fitted or no station lies on the river; `notes` tells of stations
// left out and of spreads that had to be assumed.
bool build_observations(const graphics::MeasuredData& data, const RunResult& base, const std::vector<int>& records,
                        const std::vector<QuantityWeight>& weights, std::vector<Observation>& observations,
                        std::vector<std::string>& notes, std::string& error);

// Which observations to fit: those of records that some fitted code changes, by the
// Jacobian (observations x codes) at the start. A record whose rows are all zero, or
// negligible beside the largest entry, is left out with a note in `notes`.
std::vector<bool> influenced_observations(const Eigen::MatrixXd& jacobian, const std::vector<Observation>& obs,
                                          std::vector<std::string>& notes);

// "record 5 (Dissolved Oxygen)", as messages name a record.
std::string record_label(int record);

// The modelled value at the observation's station, linear in river mile between junctions.
double modelled_at(const Profiles& profiles, const Observation& o);

struct QuantityFit {
  int record = 0;
  FitMetrics before, after;
};

struct FittedParameter {
  std::string code;
  double lower = 0.0, upper = 0.0;  // the range searched
  double initial = 0.0;             // where the local fit started
  double fitted = 0.0;
  ParameterStatistics statistics;
};

// The status tells whether a fit was made: bad_request (an unknown code, an empty range, a
// record that cannot be fitted), deck_fails (the deck as it stands), no_answer (no station to
// fit, or the fit or the run at its values failed), cancelled (the values are where the fit
// had got to). How the fit itself ended is `stop`.
struct CalibrationResult : AnalysisResult {
  std::vector<FittedParameter> parameters;
  std::vector<std::vector<double>> correlation;
  std::vector<QuantityFit> quantities;
  std::vector<Observation> observations;
  std::vector<std::string> notes;     // about the observations
  std::vector<std::string> warnings;  // about the parameters
  std::vector<std::string> parameter_notes;  // about their intervals (cut at a physical bound)
  double cost_before = 0.0, cost_after = 0.0;  // half the sum of squared weighted residuals
  int degrees_of_freedom = 0;
  FitStop stop = FitStop::failed;
  std::string stopped;  // why, in words
  RunResult before, after;  // the deck's run and the fitted run
};

// False, with the reason, when the request names an unknown or repeated code, an empty or
// reversed range, a range that would make a factor negative, or a weight that is not positive.
bool check_request(const CalibrationRequest& request, std::string& error);

// Fits the request's codes to the measured data. The result is the same for any `jobs`.
CalibrationResult calibrate(const Deck& deck, const graphics::MeasuredData& data, const CalibrationRequest& request);

// The deck with the fitted changes written into the cards of each code's data (in their own
// columns; every other byte as it was) and comment lines at the top saying what was fitted
// to `data_name`. False, with the reason, when a change cannot be written as cards (the
// reaeration rates the deck computes); `notes` tell of codes without cards and of values
// rounded to fit their columns.
bool calibrated_deck(const Deck& deck, const CalibrationResult& result, const std::string& data_name, std::string& text,
                     std::vector<std::string>& notes, std::string& error);

// False, with the reason calibrated_deck would give, when a change of one of the codes
// cannot be written into the deck's cards; so that a fit is not made for nothing.
bool can_write_changes(const Deck& deck, const std::vector<FitParameter>& parameters, std::string& error);

}  // namespace halveron::engine
