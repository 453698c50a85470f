#pragma once
// One model run from a deck held in memory to a result value, and many such runs on a pool of
// threads. Nothing here touches the current directory, writes a file or keeps global state:
// every run owns a freshly initialised model state, so runs in different threads never meet.

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/worker_pool.h"
#include "model/run.h"

namespace halveron::model {
struct ModelState;
struct ParsedDeck;
}

namespace halveron::engine {

inline constexpr int kRecords = 40;  // plot records 1..40; record 0 is the distance in km

// A deck read once and shared, unchanged, by any number of runs in any number of threads: its
// text, and its cards as the model reads them (so a run converts no card).
class Deck {
 public:
  // The text of the file at `path`. nullopt, with the program's message in `error`
  // ("<path> DOES NOT EXIST"), when it is not a readable regular file.
  static std::optional<Deck> read(const std::filesystem::path& path, std::string& error);
  // A deck given as text; `path` is what the report header names (may be empty).
  static Deck from_text(std::string text, std::string path = {});

  const std::string& text() const { return *text_; }
  const std::string& path() const { return path_; }
  const model::ParsedDeck& parsed() const { return *parsed_; }

 private:
  std::shared_ptr<const std::string> text_;
  std::shared_ptr<const model::ParsedDeck> parsed_;
  std::string path_;
};

// One sensitivity code changed for a run: the code as the parameter file holds it, the value
// in its own unit (per cent change; degrees added for TEMP).
struct ParameterChange {
  std::string code;
  float value = 0.0f;
};

// What is wrong with a list of changes: the first fault found, with its message in `error`.
// A change at or beyond its code's bound (a rate at -100 % or below, `QuantitySign` in
// model/sensitivity_codes.h) is never run: every run refuses it, whatever front end asks.
enum class ChangeFault { none, unknown_code, not_a_number, beyond_bound };
ChangeFault check_changes(const std::vector<ParameterChange>& changes, std::string& error);

// A sensitivity slot set to a factor (or a shift, for the temperature slot 7) as it is, after
// `changes`: the execution's parameter sets address slots by their row in the code table.
struct SlotValue {
  int slot = 0;  // 1..40
  float value = 0.0f;
};

struct RunOptions {
  std::vector<ParameterChange> changes;  // any number of codes at once
  std::vector<SlotValue> slot_values;         // applied after `changes`
  int sens_run = 0;                      // the run's number in an analysis; 0: the base run
  model::RunSwitches switches;           // report sections, when the report is kept
  bool report = false;                   // format the report and keep its text
  model::Report* report_to = nullptr;    // with `report`: written there instead of kept
  bool summary = true;                   // with `report`: the summary table at its end
  std::string trace_path;                // the flow trace; empty: not written
  bool keep_trace = false;               // the flow trace kept in RunResult::trace instead
  std::function<model::LocalTime()> clock;  // the run stamp; empty: the local time
  std::string version;                   // report header lines; empty: the program's own
  std::string orgname;
  std::vector<model::AddedInflow> added_inflows;  // point inflows added to the deck's (a network's)
};

// A window line that is a message of the program (" ***** ..."), with the deck line that was
// being read when it arose (0 before the first line).
struct Message {
  std::string text;
  int line = 0;
};

// The 40 plot records of one run at junctions 1..points, with the distances.
struct Profiles {
  int points = 0;
  std::vector<float> mile;                           // junction river miles
  std::array<std::vector<float>, kRecords + 1> record;  // [0]: km; [r]: plot record r
  float value(int r, int junction) const { return record[static_cast<std::size_t>(r)][static_cast<std::size_t>(junction - 1)]; }
};

struct MinimumDo {
  float value = 0.0f;
  int junction = 0;
  float mile = 0.0f;
};

// What leaves a reach at its downstream end (junction 1): the outflow there and the
// concentration of every group the run modelled, by the group's flag.
struct Mouth {
  float flow = 0.0f;
  std::array<float, 14> concentration{};
};

struct RunResult {
  bool ok = false;      // the run ended without errors
  int errors = 0;
  std::vector<std::string> window_lines;  // every main-window line, in order
  std::vector<Message> messages;
  Profiles profiles;    // filled when the run ended without errors
  MinimumDo minimum_do; // over every junction, when DO is modelled
  std::vector<int> fixed_do_junctions;  // junctions whose DO the deck fixes (FIXE cards of the DO group)
  Mouth mouth;          // filled when the run ended without errors
  std::array<bool, 14> modelled{};  // [1..13]: the groups of the run, as the model numbers them
  std::string title;    // the deck's title card, trailing blanks removed
  std::string cons_code;
  std::string report;   // with RunOptions::report: the report text
  // Where the summary starts in `report` and in `window_lines` (their ends when there is none).
  std::size_t summary_text_from = 0;
  std::size_t summary_lines_from = 0;
  std::string trace;    // with RunOptions::keep_trace: the flow trace, empty when not reached
  std::string runstamp;  // "hh:mm mm/dd/yyyy" of the run
};

// Why a run that ended with errors did: its first message as the model wrote it, without the
// blanks around it; "the run ended with errors" when it wrote none.
std::string first_message(const RunResult& r);

// A worker that keeps one model state and reinitialises it before each run, so a loop of
// runs does not allocate the state again. Not to be shared between threads; the batches keep
// one per thread (`thread_runner`).
class Runner {
 public:
  Runner();
  ~Runner();
  Runner(Runner&&) noexcept;
  Runner& operator=(Runner&&) noexcept;
  RunResult run(const Deck& deck, const RunOptions& options);
  // The state the last run left, for callers that need more than the profiles.
  const model::ModelState& state() const { return *state_; }

 private:
  std::unique_ptr<model::ModelState> state_;
};

// One run with a state of its own.
RunResult run(const Deck& deck, const RunOptions& options);

// The runner of the calling thread, kept for the thread's life: the pool's threads live as
// long as the process, so their states are allocated once. Not for use inside its own run.
Runner& thread_runner();

// What a long batch of runs reports and obeys.
struct Progress {
  std::function<void(std::size_t done, std::size_t total)> on_progress;  // from any thread
  const std::atomic<bool>* cancel = nullptr;  // set: runs not yet started are not made
};

// Runs 0..count-1 on the worker pool, at most `jobs` at once (0: one per core). `options_of(i)`
// gives run i's options and `consume(i, result)` takes its result; both are called on the
// worker threads, in no set order, so they must be safe to call concurrently. Returns the
// number of runs made (fewer than `count` only when cancelled). A throw in either ends the
// batch and is rethrown here once the runs under way have ended.
std::size_t run_parallel(const Deck& deck, std::size_t count, int jobs,
                         const std::function<RunOptions(std::size_t)>& options_of,
                         const std::function<void(std::size_t, RunResult&)>& consume,
                         const Progress& progress = {});

// Every option set run in parallel; the results in input order. A run that fails does not stop
// the others. Cancelled runs come back with ok false and no lines.
std::vector<RunResult> run_many(const Deck& deck, const std::vector<RunOptions>& options, int jobs = 0,
                                const Progress& progress = {});

}  // namespace halveron::engine
