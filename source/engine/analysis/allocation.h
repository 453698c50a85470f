#pragma once
// Wasteload allocation: the largest factor on the concentrations of named point loads for
// which the dissolved oxygen at every junction stays at or above the standard of its reach.
// The factor is found by a bracketing root finder on the smallest margin DO - standard; each
// trial is a model run of the deck with the loads' cards rewritten in their own columns. A
// study of several decks (conditions such as summer and winter) or networks of reaches is
// allocated as one: a trial runs every deck, and its margin is the smallest of them all.

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/allocation_probability.h"
#include "engine/analysis/analysis_result.h"
#include "engine/analysis/standard.h"
#include "engine/network/network.h"
#include "engine/run/model_run.h"
#include "graphics/measured_data.h"
#include "graphics/drawing_surface.h"
#include "graphics/graph_renderer.h"

namespace halveron::engine {

class Study;

enum class AllocationRule {
  equal,  // one factor common to every named load
  // each load its own factor, the others as in the deck; then all of them scaled by one
  // common fraction, so that the standard holds with every load at its allowed factor
  each,
  // every load in a group at one effluent concentration: the factor times the flow-weighted
  // mean concentration of the named loads in that group (so 1 keeps their total load)
  concentration,
  // every load with the same per-cent removal from its raw concentration: the factor is the
  // share the treatment leaves, from 0 (all removed) to 1 (none)
  removal,
};

// The raw (untreated) concentration of a load, for the removal rule.
struct RawConcentration {
  std::string load;   // as named in the request's loads
  std::string group;  // empty: every group allocated
  double mg_l = 0.0;
};

struct AllocationRequest {
  std::vector<std::string> loads;   // LABEL or LABEL@MILE
  std::vector<std::string> groups;  // empty: CBOD and NH3 or NBOD, those the deck has
  // The DO standards (those of record 5) that every junction they cover must meet; a junction
  // under none is unconstrained.
  std::vector<Standard> standards;
  std::shared_ptr<const graphics::MeasuredData> measured;  // drawn on the graph; may be empty
  AllocationRule rule = AllocationRule::equal;
  std::vector<RawConcentration> raw;  // removal: every load's, in every group allocated
  double mos_percent = 0.0;  // margin of safety: the allowed factors reduced by this share
  double min_factor = 0.0;
  double max_factor = 100.0;
  int jobs = 0;  // threads for the `each` rule and the samples; 0: one per core
  // Set: the standard may be missed with at most the criterion's probability under its
  // parameter distributions (rule equal only), instead of never with the deck's rates. The
  // load table names it as the implicit margin of safety.
  std::optional<ProbabilityCriterion> probability;
  // on_progress(model runs made, 0: their number is not known), or with a probability by
  // samples (samples searched, samples in all); cancel stops the searches
  Progress progress;
};

// Where the DO comes closest to (or goes furthest below) its standard in one run.
struct BindingPoint {
  std::string deck;   // of a study of several decks or networks; empty for one
  std::string reach;  // of a network; empty for a deck
  int junction = 0;
  float mile = 0.0f;
  float do_value = 0.0f;   // mg/L
  float standard = 0.0f;   // mg/L
  // The standard holds here with equality, within the tolerance of the search that found the
  // factor (the margin's change over its final bracket): the point binds the allocation.
  bool binds = false;
  float margin() const { return do_value - standard; }
};

struct LoadFactor {
  std::string load;            // as requested
  // The largest factor that meets the standard: equal, the one common to every load; each,
  // this load's own, with the other loads as in the deck.
  double own_factor = 0.0;
  double factor = 0.0;         // allowed: each, own_factor times the common fraction; equal, own_factor
  double factor_with_mos = 0.0;
  BindingPoint binding;        // of the run at own_factor
  int runs = 0;                // model runs of its search
  std::string stopped;         // why the search stopped, in words
};

// One card of a load in one group.
struct AllocationRow {
  std::string deck, reach;  // as in BindingPoint
  std::string load;   // as requested
  std::string group;
  float river_mile = 0.0f;
  float flow_cfs = 0.0f;
  float conc_before = 0.0f, conc_allowed = 0.0f, conc_with_mos = 0.0f;  // mg/L, as written in the cards
  double load_before = 0.0, load_allowed = 0.0, load_with_mos = 0.0;    // lb/day
};

// With AnalysisStatus::no_answer, the end of the factor range where the search found none.
enum class FactorLimit {
  none,
  fails_at_minimum,  // the standard is not met even at the smallest factor
  holds_at_maximum,  // the standard is met even at the largest factor: no limit in the range
};

// The permit's load table of one group in one deck (or network): the loading capacity at the
// allowed factors, shared as the wasteload allocation of every allocated load (with the
// margin of safety taken off), the load allocation of every load the allocation leaves as it is
// (the other load cards, tributaries and headwaters included, and the nonpoint loads), and the
// margin of safety, so that the sum of the shares is the capacity.
enum class LoadShare { wasteload, load, margin };
struct LoadTableRow {
  LoadShare share = LoadShare::load;
  std::string reach;       // of a network
  std::string source;      // the load as requested, a card's label@mile, "nonpoint"
  float river_mile = 0.0f; // NaN for a nonpoint load and the margin
  double lb_day = 0.0;
  double kg_day() const;
};
struct GroupLoadTable {
  std::string deck;        // of a study of several decks or networks
  std::string group;
  double capacity_lb_day = 0.0;  // every load of the group at the allowed factors
  std::vector<LoadTableRow> rows;
  double capacity_kg_day() const;
};
struct LoadTable {
  std::vector<GroupLoadTable> groups;  // by deck, then group
  double mos_percent = 0.0;            // an explicit margin
  std::optional<double> probability;   // an implicit one: P of the probabilistic allocation
  double standard_error = std::numeric_limits<double>::quiet_NaN();  // of the probability reached
};
inline constexpr double kKgPerLb = 0.45359237;

// The status: bad_request (an unknown load or group, a bad bound, no standard), deck_fails
// (the deck as it stands), no_answer (see `limit`; none: the allocated deck does not run),
// cancelled (no allocation).
struct AllocationResult : AnalysisResult {
  FactorLimit limit = FactorLimit::none;
  std::vector<std::string> groups;  // the groups scaled
  std::vector<LoadFactor> factors;  // equal: one, named by every load; each: one per load
  // each: the share of every own factor the loads are allowed together, so that the standard
  // holds with all of them at once (1 when it holds at the own factors)
  double common_fraction = 1.0;
  int combined_runs = 0;            // model runs of the search for it
  std::string combined_stopped;     // why that search stopped, in words
  BindingPoint binding_before;      // of the deck as given
  BindingPoint binding;             // of the run with every allowed factor (no margin of safety)
  BindingPoint binding_with_mos;    // of the run of the allocated deck
  // A study: per deck (or network), its point closest to the standard with every allowed
  // factor; the one of `binding` binds, the others show the room they have left.
  std::vector<BindingPoint> deck_bindings;
  std::vector<AllocationRow> rows;  // per load and group, in request order (by deck, then reach)
  LoadTable load_table;
  // With a probability: P, the probability reached and its standard error; the binding
  // points above are then those of the deck's own rates at the factor.
  std::optional<ProbabilityOutcome> probability;
  std::string deck_text;            // the allocated deck: the concentrations with the margin of safety
  std::string path;                 // the deck's path
  RunResult before;                 // the deck as given
  RunResult allocated;              // the allocated deck
  // A study: every deck (each reach of a network) allocated, in the order of the study's
  // members and their reaches; `deck_text`, `path`, `before` and `allocated` are the one where
  // the allocation binds, which the graph draws.
  struct AllocatedDeck {
    std::string deck, reach;
    std::string path;
    std::string text;  // with the margin of safety
    bool changed = false;  // some allocated load is in it
  };
  std::vector<AllocatedDeck> decks;
  std::vector<Standard> graph_standards;  // of the deck drawn
  std::shared_ptr<const graphics::MeasuredData> graph_measured;
};

// One member of a study as the allocation takes it: a deck or a network of reaches, with the
// DO standards and measured data of each of its decks (one for a deck, one per reach).
struct AllocationMember {
  std::string name;  // the member's name; empty in a study of one
  const Deck* deck = nullptr;
  const Network* network = nullptr;
  std::vector<std::vector<Standard>> standards;  // per deck or reach; missing or empty: the request's
  std::vector<std::shared_ptr<const graphics::MeasuredData>> measured;  // the same; may be empty
};

// Runs the whole analysis; never throws. Every error comes back in the result.
AllocationResult allocate(const Deck& deck, const AllocationRequest& request);
// The same over every member of a study: the factor meets the standard in every deck. A deck
// (reach) with no DO standard of its own nor the request's is unconstrained.
AllocationResult allocate(const std::vector<AllocationMember>& study, const AllocationRequest& request);
// The same over a study as the gate read it, with the standards and measured data of every
// unit (in the study's unit order; missing or empty: the request's).
AllocationResult allocate(const Study& study, const std::vector<std::vector<Standard>>& standards,
                          const std::vector<std::shared_ptr<const graphics::MeasuredData>>& measured,
                          const AllocationRequest& request);

// The deck file `original` with the concentration of every load card as `allocated` (the
// same deck as an allocation ran it, a network reach's with its tributaries' cards made
// comments) has it, line for line; everything else byte for byte.
std::string allocated_file_text(const std::string& original, const std::string& allocated);

// What the DO graph of the allocated deck is drawn from: its profiles, the request's measured
// data with the request's DO standards in place of the file's (a whole-river standard as one
// line over the river), the deck's DO before allocation dashed and the binding point marked.
struct AllocationGraph {
  std::unique_ptr<graphics::GraphicsState> g;
  std::unique_ptr<graphics::MeasuredData> obs;
  graphics::GraphOverlays overlays;
  graphics::GraphOptions options;
};
AllocationGraph allocation_graph(const AllocationResult& result, const AllocationRequest& request);

// The DO graph of the allocated deck, as allocation_graph gives it.
void draw_allocation(const AllocationResult& result, const AllocationRequest& request, graphics::DrawingSurface& surface);

}  // namespace halveron::engine
