#pragma once
// A study: what an analysis varies together. One deck, one network of reaches, or several
// decks and networks of one river (surveys at different flows, summer and winter conditions).
//
//   AnalysisInputs in;                       // engine/check/analysis_gate.h
//   in.deck_path = "JULY.dat"; in.more_paths = {"SEPT.net"}; in.base_folder = base;
//   in.networks = true;
//   Study study;
//   InputCheck check = check_analysis_inputs(in, &study);  // the checker on every file
//   if (!check.passed()) ...                                // refuse, as every analysis does
//   for (const StudyUnit& u : study.units()) ...            // JULY, SEPT/MAIN, SEPT/MILL
//   StudyRun r = study.run({{"COXY", 10}, {"TEMP@JULY", 2}}, thread_runner(), options);
//   r.units[u]                                              // one RunResult per unit
//   r.minimum_do                                            // over every unit: unit, junction, mile
//
// A member is one input file, named by its file's stem as written (JULY.dat: JULY); names
// are matched without regard to case and two members may not share one. A unit is one deck
// run: a deck member, or one reach of a network member. A unit is named "JULY" (a deck),
// "MILL" (a reach, when the study is one network) or "JULY/MILL" (a reach of one of several).
//
// Changes are qualified the same way everywhere: CODE (every unit), CODE@DECK (every unit of
// that member) or CODE@REACH (that reach in every member having it); a name that is both a
// member's and a reach's is refused, naming it. A unit takes its changes general first, then
// its member's, then its reach's, so the most particular is applied last.
//
// A study of one deck runs exactly as the deck alone does: the same options, the same result.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/check/analysis_gate.h"
#include "engine/network/network.h"
#include "engine/run/model_run.h"

namespace halveron::engine {

struct StudyMember {
  std::string name;        // the file's stem as written
  std::string path;        // absolute
  bool is_network = false;
  Network network;         // a network member's
  Deck deck = Deck::from_text("");  // a deck member's
};

struct StudyUnit {
  int member = 0;
  int reach = -1;           // the reach of a network member; -1 for a deck
  std::string name;         // "JULY", "MILL" or "JULY/MILL"
  std::string reach_name;   // empty for a deck
  Deck deck = Deck::from_text("");  // as the unit runs (a reach: with its tributaries' cards made comments)
  std::string deck_path;
  std::string measured_path;  // the measured data it is compared with; empty: none
};

// The study's DO minimum: the unit where it lies and the junction and mile there.
struct StudyMinimum {
  bool found = false;  // some unit that ran models DO
  int unit = -1;
  MinimumDo at;
};

struct StudyRun {
  bool ok = false;              // every unit ran without errors
  std::string error;            // a change the study refuses; empty otherwise
  std::vector<RunResult> units;  // by unit; a reach below one that failed: ok false, no lines
  StudyMinimum minimum_do;
  int failed_unit() const;      // the first unit that did not run clean, -1 when none
};

// The codes of a list each unit takes (indices into the list, in the order the unit applies
// them) and the codes without their qualifiers: an analysis splits its codes once and makes
// each run's changes from its values.
struct UnitCodes {
  std::vector<std::vector<std::size_t>> of_unit;
  std::vector<std::string> plain;
  std::vector<std::vector<ParameterChange>> changes(const std::vector<double>& values) const;
};

class Study {
 public:
  // Reads and checks every input as the gate does (check_analysis_inputs is the way in):
  // findings of every file, the warning of reach miles that differ between members. False,
  // with `error`, when an input cannot be read or two members share a name; false too when a
  // finding is an error (then the study is not made).
  static bool load(const AnalysisInputs& inputs, Study& out, std::vector<Finding>& findings, std::string& error);
  // A study of one deck held in memory, its measured data at `measured_path` (empty: none).
  static Study of_deck(const Deck& deck, std::string name = {}, std::string measured_path = {});

  const std::vector<StudyMember>& members() const { return members_; }
  const std::vector<StudyUnit>& units() const { return units_; }
  const StudyUnit& unit(int u) const { return units_[static_cast<std::size_t>(u)]; }
  int size() const { return static_cast<int>(units_.size()); }
  // One deck alone: its tables keep the single-deck form (no `deck` or `reach` column).
  bool single_deck() const { return members_.size() == 1 && !members_[0].is_network; }
  bool several_members() const { return members_.size() > 1; }
  bool has_reaches() const;

  // The units `name` designates (a member's or a reach's name). False, with `error`, when it
  // names none or is both a member's and a reach's.
  bool units_named(std::string_view name, std::vector<int>& out, std::string& error) const;
  // The changes of every unit, from a list of qualified ones. False, with `error`, for an
  // unknown code or qualifier.
  bool split_changes(const std::vector<ParameterChange>& changes, std::vector<std::vector<ParameterChange>>& out,
                     std::string& error) const;

  bool unit_codes(const std::vector<std::string>& codes, UnitCodes& out, std::string& error) const;

  // One run of every unit in memory, in the calling thread (so it nests inside a pool's
  // batch): `base` for each, with the unit's changes after its own.
  StudyRun run(const std::vector<ParameterChange>& changes, Runner& runner, const RunOptions& base) const;
  StudyRun run_split(const std::vector<std::vector<ParameterChange>>& changes, Runner& runner,
                     const RunOptions& base) const;

 private:
  std::vector<StudyMember> members_;
  std::vector<StudyUnit> units_;
};

// Runs 0..count-1 of the study on the worker pool, at most `jobs` at once (0: one per core), as
// run_parallel does for a deck: `changes_of(i)` gives run i's changes by unit, `consume(i, run)`
// takes it; both are called on the workers in no set order. Returns the runs made (fewer only
// when cancelled).
std::size_t run_study_parallel(const Study& study, std::size_t count, int jobs, const RunOptions& base,
                               const std::function<std::vector<std::vector<ParameterChange>>(std::size_t)>& changes_of,
                               const std::function<void(std::size_t, StudyRun&)>& consume, const Progress& progress = {});

// The study's DO minimum over the units' runs (null or failed runs are passed over).
StudyMinimum study_minimum(const std::vector<const RunResult*>& runs);

}  // namespace halveron::engine
