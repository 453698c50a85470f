#pragma once
// One execution of a deck, as the execute command makes it: the base run, the sensitivity runs
// of the parameter sets (on a pool of threads, emitted in their order), the summary, the report,
// the plot data files, the flow trace, the sensitivity table and the profiles CSV. The request
// names every path and switch; the result holds the main-window lines, the messages and every
// run's profiles whether or not a file is written. The current directory is never used.
//
// engine/run: making model runs. One execution of a deck (this header), single runs and
// batches on the worker pool (model_run.h, worker_pool.h), the profiles a run hands out
// (profiles.h) and the graph data drawn from them (graph_data.h). In: a request or a deck read
// once; out: result values, and the files an execution is asked to write.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/file_names.h"
#include "engine/run/model_run.h"
#include "engine/deck/preferences.h"
#include "engine/deck/sensitivity_parameters.h"
#include "model/run.h"

namespace halveron::engine {

// Which files an execution writes. Each is written under a unique scratch name in the output
// folder and renamed to its documented name when complete.
struct ExecutionFiles {
  bool report = true;        // DECK.out
  bool table = true;         // DECK.snt, with sensitivity
  bool plot_files = false;   // DECK.pb1 and DECK.ps1 kept (plotflag)
  bool trace = true;         // temp.txt, the flow trace of the last run
  std::string profiles_csv;  // the base run's profiles as CSV at this path; empty: none
};

struct ExecutionRequest {
  std::string deck_path;                  // the deck; its name gives the output names
  std::optional<std::string> deck_text;   // the deck's text when already in memory
  std::string output_folder;              // empty: the deck's folder
  // Where the relative paths of the request (deck, output folder, CSV) start: the front end's
  // current directory, absolute. Empty: a relative path is refused.
  std::string base_folder;
  model::RunSwitches switches;
  bool summary = true;                    // the summary table after each run (rptcflag)
  bool graphics = true;                   // the plot data of every run (grafflag)
  bool overlay = true;                    // the measured-data file named after HALT (overflag)
  bool sensitivity = false;               // sensflag
  std::optional<SensitivitySets> parameters; // with sensitivity: these sets; none: DECK.sen read
  std::vector<ParameterChange> base_changes;  // slot values of every run
  ExecutionFiles write;
  std::function<model::LocalTime()> clock;    // empty: the local time
  std::string version;                        // report header lines; empty: the program's own
  std::string orgname;
  int jobs = 0;                               // worker threads for the runs; 0: one per core
  model::MessageSink* window = nullptr;       // main-window lines as they arise (calling thread)
  // Point inflows added to run i of the plan (0: the base run), the outflows of a network's
  // reaches upstream; runs beyond its size get none.
  std::vector<std::vector<model::AddedInflow>> added_inflows;
};

// One run of the execution: the base run (set 0) or column `column` of parameter set `set`.
struct ExecutionRun {
  int set = 0;
  int column = 0;
  int code_index = 0;  // of the set
  float value = 0.0f;  // the set's value in this column
  RunResult result;    // without its report text, which went to the report
};

struct ExecutionResult {
  bool normal = false;  // "EXECUTION TERMINATED NORMALLY"
  int errors = 0;
  std::vector<std::string> window_lines;
  std::vector<Message> messages;
  FileNames files;
  SensitivitySets parameters;      // the sets of the analysis
  std::vector<ExecutionRun> runs;  // the runs whose output was written, base run first
  std::string overlay_file = std::string(30, ' ');  // measured-data file named after HALT
  std::string runstamp = std::string(16, ' ');      // of the last run
  bool closing = false;  // the deck was read and may be written beside: the views may follow
  bool ran() const { return !runs.empty(); }
  // The base run ended without errors, so its profiles are complete.
  bool base_ok() const { return !runs.empty() && runs.front().result.ok; }
};

// The request a front end makes from the preferences and the loaded deck's names.
ExecutionRequest request_for(const Preferences& p, const FileNames& names);

// The parameter file of `names` as the execution reads it (a missing file gives no sets and is
// not created).
SensitivitySets read_parameters(const FileNames& names);

ExecutionResult execute(const ExecutionRequest& request);

}  // namespace halveron::engine
