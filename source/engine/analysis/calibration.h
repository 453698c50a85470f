#pragma once
// Calibration: the sensitivity codes fitted at once to the station means of a measured-data
// file by bounded least squares, with the goodness of fit before and after, the parameters'
// standard errors, intervals and correlations, and the profiles of the fitted run. Several
// decks, or the reaches of networks, are fitted as one problem: every station of every survey
// is one residual of the same least-squares problem.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis/analysis_result.h"
#include "engine/analysis/fit_metrics.h"
#include "engine/analysis/fit_statistics.h"
#include "engine/analysis/least_squares.h"
#include "engine/network/network.h"
#include "engine/study/study.h"
#include "engine/run/model_run.h"
#include "graphics/measured_data.h"

namespace halveron::engine {

enum class FitMethod { local, global };

// One code to fit, with its range in the code's unit (per cent; degrees for TEMP).
// With a scope (CODE@SCOPE) it acts only in the deck or reach of that name, and there it
// takes the place of the same code fitted more widely: a reach's over its deck's over every one.
struct FitParameter {
  std::string code;
  double lower = 0.0;
  double upper = 0.0;
  std::string scope = {};  // a member's or a reach's name; empty: every deck and reach
  std::string name() const { return scope.empty() ? code : code + "@" + scope; }
};

// The code with its default range: -90 to +500 per cent, -10 to +10 degrees for TEMP.
// False for an unknown code.
bool default_range(const std::string& code, FitParameter& parameter);

// A weight of one record's residuals; with a scope only in that deck or reach (DECK:R=W), the
// most particular weight of a record applying.
struct QuantityWeight {
  int record = 0;  // plot record 1..40
  double weight = 1.0;
  std::string scope = {};  // a member's or a reach's name; empty: every deck and reach
};

// One member of a calibration: a deck, or a network whose every reach is compared with its own
// measured data. The deck, network and data are the caller's and outlive the calibration.
struct CalibrationMember {
  std::string name;  // as scopes name it (its file's stem); empty only for a deck calibrated alone
  const Deck* deck = nullptr;
  const Network* network = nullptr;  // when not a deck
  // A deck: one; a network: one per reach, in the network's order of reaches (nullptr: a reach
  // without a survey, which gives no observation). A deck without data is refused.
  std::vector<const graphics::MeasuredData*> data;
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
  int unit = 0;  // into CalibrationResult::units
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

// The records one unit of several fits: `records` (empty: every record of a quantity the unit
// models that has stations) less those it does not model or has no station of. False, with
// the reason, for a record that cannot be fitted anywhere (reserved, per channel, not 1..40).
bool fitted_records(const graphics::MeasuredData& data, const RunResult& base, const std::vector<int>& records,
                    std::vector<int>& chosen, std::string& error);

// Appends the observations of `records` in `data` (checked), each weighted by the weight of
// its record in `weights` (1 when none), placed on the river of `base`.
void unit_observations(const graphics::MeasuredData& data, const RunResult& base, const std::vector<int>& records,
                       const std::vector<QuantityWeight>& weights, std::vector<Observation>& observations,
                       std::vector<std::string>& notes);

// Which observations to fit: those of records that some fitted code changes, by the
// Jacobian (observations x codes) at the start. A record whose rows are all zero, or
// negligible beside the largest entry, is left out with a note in `notes`.
// With several units the records are taken per unit, and each note begins with its unit's
// label (`unit_labels`, by Observation::unit).
std::vector<bool> influenced_observations(const Eigen::MatrixXd& jacobian, const std::vector<Observation>& obs,
                                          std::vector<std::string>& notes,
                                          const std::vector<std::string>& unit_labels = {});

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
  std::string scope = {};           // as FitParameter::scope
  std::string name() const { return scope.empty() ? code : code + "@" + scope; }
  double lower = 0.0, upper = 0.0;  // the range searched
  double initial = 0.0;             // where the local fit started
  double fitted = 0.0;
  ParameterStatistics statistics;
};

// One place compared with measured data: a deck, or one reach of a network.
struct CalibrationUnit {
  std::string deck;   // the member's name
  std::string reach;  // the reach's name; empty for a deck
  int member = 0;     // into the members calibrated
  RunResult before, after;  // its run at the deck's values and at the fitted ones
  std::vector<QuantityFit> quantities;  // its goodness of fit, per record it has stations of
  // "JULY", "MILL", or "RIVER/MILL" for a reach of one of several members.
  std::string label(bool several_members) const;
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
  RunResult before, after;  // the first unit's runs: a deck alone's run and its fitted run
  std::vector<CalibrationUnit> units;  // by member, a network's reaches in its order
  int members = 1;
  bool several_members() const { return members > 1; }
  bool has_reaches() const;  // some member is a network
  std::string unit_label(int unit) const { return units[static_cast<std::size_t>(unit)].label(several_members()); }
};

// False, with the reason, when the request names an unknown or repeated code, an empty or
// reversed range, a range that would make a factor negative, or a weight that is not positive.
bool check_request(const CalibrationRequest& request, std::string& error);

// Fits the request's codes to the measured data. The result is the same for any `jobs`.
CalibrationResult calibrate(const Deck& deck, const graphics::MeasuredData& data, const CalibrationRequest& request);

// Fits the request's codes to the measured data of every member at once: one residual vector
// of all their stations, one Jacobian, one set of fitted values. A scope must name exactly one
// member or reach (bad_request otherwise).
CalibrationResult calibrate(const std::vector<CalibrationMember>& members, const CalibrationRequest& request);

// The members of a study for a calibration, `data` by unit of the study (nullptr: none).
std::vector<CalibrationMember> calibration_members(const Study& study,
                                                   const std::vector<const graphics::MeasuredData*>& data);

// False, with the reason, when a scope of the request's codes or weights names no member and no
// reach, or names both a member and a reach (names are matched without regard to case).
bool check_scopes(const std::vector<CalibrationMember>& members, const CalibrationRequest& request, std::string& error);

// The changes that act in a deck or reach at the values `x` (by parameter): per code, the value
// of its most particular parameter there, in the order the codes are first fitted.
std::vector<ParameterChange> changes_in(const std::vector<FitParameter>& parameters, const std::vector<double>& x,
                                        const std::string& deck, const std::string& reach);

// The fitted parameters that act in a unit, each code once with its most particular value and
// no scope: what that unit's calibrated deck is written with.
std::vector<FittedParameter> fitted_in(const CalibrationResult& result, const CalibrationUnit& unit);

// The deck with the fitted changes written into the cards of each code's data (in their own
// columns; every other byte as it was) and comment lines at the top saying what was fitted
// to `data_name`. False, with the reason, when a change cannot be written as cards (the
// reaeration rates the deck computes); `notes` tell of codes without cards and of values
// rounded to fit their columns.
bool calibrated_deck(const Deck& deck, const CalibrationResult& result, const std::string& data_name, std::string& text,
                     std::vector<std::string>& notes, std::string& error);
// The same with the changes of one unit (fitted_in).
bool calibrated_deck(const Deck& deck, const std::vector<FittedParameter>& changes, const std::string& data_name,
                     std::string& text, std::vector<std::string>& notes, std::string& error);

// False, with the reason calibrated_deck would give, when a change of one of the codes
// cannot be written into the deck's cards; so that a fit is not made for nothing.
bool can_write_changes(const Deck& deck, const std::vector<FitParameter>& parameters, std::string& error);

}  // namespace halveron::engine
