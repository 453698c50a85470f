#pragma once
// Running a network: its reaches solved from the headwaters to the outlet, each as an
// execution of its deck (its report, plot data files and trace beside the deck) with the
// outflows of its tributaries added as point inflows; reaches whose tributaries are solved run
// at the same time on the worker pool. The network's own outputs are the profiles of every
// reach as one table, a summary of the DO minima, and with sensitivity a table of the system's
// DO minimum per parameter set.

#include <functional>
#include <string>
#include <vector>

#include "engine/analysis/analysis_result.h"
#include "engine/network/network.h"
#include "engine/run/execution.h"

namespace halveron::engine {

struct NetworkRunRequest {
  std::string network_path;
  // What every reach's execution is given: switches, files, sensitivity and its sets, the
  // clock. Its deck, window and added inflows are the network's own.
  ExecutionRequest reach;
  std::string profiles_csv;  // every reach's base profiles in one table; empty: none
  int jobs = 0;              // reaches at once; 0: one per core
  // Each reach's window lines in solve order as the reaches end, from any thread, one call at a
  // time; a sink that must be called on one thread takes network_window_lines afterwards.
  model::MessageSink* window = nullptr;
};

struct NetworkMinimum {
  bool found = false;  // some reach models DO
  int reach = -1;
  MinimumDo at;
};

// One row of the network's sensitivity table: a run of the plan and the system's DO minimum.
struct NetworkSensitivityRow {
  int set = 0;
  int column = 0;
  int code_index = 0;
  float value = 0.0f;
  NetworkMinimum minimum;
};

struct ReachExecution {
  bool ran = false;  // false: a reach upstream ended with errors, so it was not run
  ExecutionResult result;
};

struct NetworkRunResult : AnalysisResult {
  std::vector<Finding> findings;         // the check of the network and its decks
  Network network;
  std::vector<ReachExecution> reaches;   // by reach, in the order of the network file
  NetworkMinimum minimum_do;             // of the base runs
  std::vector<NetworkSensitivityRow> sensitivity;  // with sensitivity: base run first
  bool normal() const { return ok(); }
};

NetworkRunResult run_network(const NetworkRunRequest& request);

// The network's sensitivity table (RIVER.snt): per run of the plan, the system's DO minimum and
// where it lies.
std::string network_sensitivity_table(const NetworkRunResult& result);

// The lines the window is given: each reach's, named, in solve order (none when nothing ran).
std::vector<std::string> network_window_lines(const NetworkRunResult& result);

// The DO minimum of each reach's base run and of the system, as the terminal shows them.
std::vector<std::string> network_summary(const NetworkRunResult& result);

// The profiles of every reach's base run: "reach" first, then the columns of a deck's
// profiles table (every column any reach has).
std::string network_profiles_csv(const Network& network, const std::vector<const RunResult*>& runs);

// Calls `solve(reach, runner)` for every reach once each reach flowing into it was solved, on
// up to `jobs` workers of the pool (0: one per core), the reaches of one wave (those whose
// inputs the waves before gave) at the same time. A reach whose solve returns false ends its
// branch: the reaches below it are not solved.
void solve_in_order(const Network& network, int jobs, const std::function<bool(int, Runner&)>& solve);

// One model run of every reach in memory (no file written), `options_of(reach)` giving each
// run's options besides its added inflows. The results by reach; a reach below one that
// failed is left with ok false and no lines.
std::vector<RunResult> run_network_once(const Network& network, const std::function<RunOptions(int)>& options_of,
                                        int jobs = 1);

// The system's DO minimum over the reaches' runs.
NetworkMinimum system_minimum(const std::vector<const RunResult*>& runs);

}  // namespace halveron::engine
