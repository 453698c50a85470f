/*
 * Solves the reaches of a river network, each feeding the ones below it, and turns the results
 * into tables and text. run_network loads and checks the network, then gives solve_in_order a
 * callback that builds a reach's request from the mouths of its tributaries and executes its deck.
 * Results land in one vector indexed by reach number, sized before the pool starts; a mutex covers
 * storing them and passing on window lines in solve order. Minima, sensitivity rows and files
 * follow only if all reaches ended normally. run_network_once uses the same wave scheduler but
 * keeps its results in memory.
 */
#include "engine/network/network_run.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/files/file_names.h"
#include "engine/files/files.h"
#include "engine/run/profiles.h"
#include "engine/run/worker_pool.h"
#include "model/sensitivity_codes.h"

namespace halveron::engine {

namespace {

std::string fixed_text(float value, int decimals) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(decimals);
  s << value;
  return s.str();
}

// Text as wide as the column or wider comes back whole, so a long name pushes the rest of its row
// to the right. `right` puts the blanks in front: "3" in width 4 becomes three blanks and the 3.
std::string padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

std::string records_trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The trace of a folder is the last reach's in solve order there, as if the decks had been
// executed one after another in that order.
std::vector<bool> keeps_trace(const Network& network, const std::string& base) {
  std::vector<bool> keeps(static_cast<std::size_t>(network.size()), false);
  std::map<std::string, int> last;
  // A later reach overwrites the entry of its folder, so the map ends up with the last one. With
  // solve order 0, 2, 1 and reaches 0 and 1 sharing a folder, reaches 2 and 1 keep their traces.
  for (int r : network.order()) last[absolute_path(folder_of(network.reach(r).deck_path), base)] = r;
  for (const auto& [folder, r] : last) keeps[static_cast<std::size_t>(r)] = true;
  return keeps;
}

// A reach's window lines under a line naming it.
std::vector<std::string> reach_lines(const NetworkRunResult& result, int r) {
  const NetworkReach& reach = result.network.reach(r);
  const ReachExecution& x = result.reaches[static_cast<std::size_t>(r)];
  std::vector<std::string> lines = {"     ..... REACH " + reach.name + ": " + reach.deck_path};
  if (!x.ran) {
    lines.push_back(" ***** REACH " + reach.name + " NOT RUN: A REACH FLOWING INTO IT ENDED WITH ERRORS");
    return lines;
  }
  lines.insert(lines.end(), x.result.window_lines.begin(), x.result.window_lines.end());
  return lines;
}

class NetworkExecution {
 public:
  explicit NetworkExecution(const NetworkRunRequest& rq) : rq_(rq) {}
  NetworkRunResult run();

 private:
  bool solve(int r);
  void emit_ready();  // with mu_ held
  // Reached only through emit_ready, so mu_ is held and the sink gets one call at a time.
  void say(const std::string& text) {
    if (rq_.window != nullptr) rq_.window->line(text);
  }
  // The runs each reach must make: the base run, plus those of the parameter sets with
  // sensitivity. The number is the same for all reaches, which lets run i of a tributary feed run
  // i of the reach below.
  std::size_t plan_size() const {
    if (!reach_rq_.sensitivity || !reach_rq_.parameters) return 1;
    return 1 + static_cast<std::size_t>(reach_rq_.parameters->runs());
  }
  void sensitivity_rows();

  // Held by reference, so the request must outlive this object; run_network keeps both within one
  // call.
  const NetworkRunRequest& rq_;
  // The shared request, completed with the parameter sets before the pool starts. Workers only
  // read and copy it, so it needs no lock.
  ExecutionRequest reach_rq_;
  NetworkRunResult out_;
  std::vector<bool> trace_;
  std::string table_path_;
  std::mutex mu_;
  std::vector<bool> finished_;
  // Position in solve order, not a reach number, of the next reach whose lines are due.
  std::size_t emitted_ = 0;
};

// Called on pool threads, for several reaches at once. The tributaries' results are read without
// mu_: an earlier wave stored them, and out_.reaches has its full size before the pool begins, so
// no element moves.
bool NetworkExecution::solve(int r) {
  const Network& n = out_.network;
  const NetworkReach& reach = n.reach(r);
  ExecutionRequest rq = reach_rq_;
  rq.deck_path = reach.deck_path;
  rq.deck_text = reach.deck_text;
  // The lines reach the window through emit_ready instead, or those of reaches running at the same
  // time would mix.
  rq.window = nullptr;
  rq.write.trace = rq.write.trace && trace_[static_cast<std::size_t>(r)];
  // The request is shared, so a path left here would be the same for all reaches; run() writes the
  // network's own table once at the end.
  rq.write.profiles_csv.clear();
  const std::size_t runs = plan_size();
  rq.added_inflows.resize(runs);
  // Runs are matched by index: run 3 of this reach receives what its tributaries discharged in
  // their run 3. `mouths` is indexed by reach number and stays null for reaches that do not flow
  // directly into this one.
  for (std::size_t i = 0; i < runs; ++i) {
    std::vector<const Mouth*> mouths(static_cast<std::size_t>(n.size()), nullptr);
    for (const NetworkJoin& j : reach.inflows) {
      const ExecutionResult& t = out_.reaches[static_cast<std::size_t>(j.tributary)].result;
      mouths[static_cast<std::size_t>(j.tributary)] = &t.runs[i].result.mouth;
    }
    rq.added_inflows[i] = n.inflows_into(r, mouths);
  }
  ExecutionResult result = execute(rq);
  // Taken before `result` is moved from. The count matters as well as the flag: the reaches below
  // index runs[i] up to the plan's size, so a short result has to end the branch.
  const bool normal = result.normal && result.runs.size() == runs;
  // Locked only after the deck was executed, so the reaches of a wave really do run side by side.
  std::lock_guard lock(mu_);
  out_.reaches[static_cast<std::size_t>(r)] = {true, std::move(result)};
  // Neighbouring elements of a vector<bool> can share a byte, so this write needs mu_ even though
  // each reach has its own element.
  finished_[static_cast<std::size_t>(r)] = true;
  emit_ready();
  return normal;
}

// Each reach's lines once it and every reach before it in solve order are done.
void NetworkExecution::emit_ready() {
  const std::vector<int>& order = out_.network.order();
  // Stops at the first unfinished reach. With solve order 2, 0, 1, reach 0 ending first emits
  // nothing; when reach 2 ends, the lines of 2 and then of 0 go out.
  while (emitted_ < order.size() && finished_[static_cast<std::size_t>(order[emitted_])]) {
    const int r = order[emitted_++];
    for (const std::string& line : reach_lines(out_, r)) say(line);
  }
}

// Moves out_ to the caller on each return, so an object serves for one call.
NetworkRunResult NetworkExecution::run() {
  std::string error;
  if (!Network::load(rq_.network_path, out_.network, out_.findings, error)) {
    out_.status = AnalysisStatus::input_errors;  // a file that cannot be read, or the checker's errors
    // An empty `error` means that the load failed on the checker's findings, which are then
    // counted for the message.
    out_.message = error.empty() ? std::to_string(count(out_.findings, Severity::error)) +
                                       " errors in the network file and its decks: nothing was run"
                                 : error;
    return std::move(out_);
  }
  reach_rq_ = rq_.reach;
  // Parameter sets given in the request take precedence over those beside the network file.
  if (reach_rq_.sensitivity && !reach_rq_.parameters) {
    // The parameter sets of the network, beside its file, apply to every reach.
    FileNames names;
    names.datafile = rq_.network_path;
    derive_file_names(names, rq_.reach.base_folder);
    reach_rq_.parameters = read_parameters(names);
    if (reach_rq_.parameters->sets.empty()) {
      out_.status = AnalysisStatus::bad_request;
      out_.message = "sensitivity is enabled but there are no sensitivity parameters (" + names.senfile + ")";
      return std::move(out_);
    }
  }
  if (reach_rq_.sensitivity) {
    FileNames names;
    names.datafile = rq_.network_path;
    derive_file_names(names, rq_.reach.base_folder);
    table_path_ = names.sntfile;
    // Done before anything runs: a deck whose derived table name equals the network's would have
    // its table and the network's written to the same path.
    for (const NetworkReach& reach : out_.network.reaches()) {
      FileNames own;
      own.datafile = reach.deck_path;
      derive_file_names(own, rq_.reach.base_folder);
      if (own.sntfile != table_path_) continue;
      out_.status = AnalysisStatus::bad_request;
      out_.message = "the network's sensitivity table " + table_path_ + " would be the table of reach " + reach.name +
                     ": rename the network file or the deck";
      return std::move(out_);
    }
  }
  const int n = out_.network.size();
  out_.reaches.assign(static_cast<std::size_t>(n), {});
  finished_.assign(static_cast<std::size_t>(n), false);
  trace_ = keeps_trace(out_.network, rq_.reach.base_folder);
  solve_in_order(out_.network, rq_.jobs, [&](int r, Runner&) { return solve(r); });
  {
    std::lock_guard lock(mu_);
    // Marking all as finished lets emit_ready go past the reaches that were skipped; those still
    // have `ran` false, and reach_lines turns that into the NOT RUN line.
    finished_.assign(static_cast<std::size_t>(n), true);  // the reaches not run say so too
    emit_ready();
  }
  bool normal = true;
  // Points into out_.reaches, which must not be resized or moved while these pointers are in use.
  // Null marks a reach without a usable base run.
  std::vector<const RunResult*> base(static_cast<std::size_t>(n), nullptr);
  for (int r = 0; r < n; ++r) {
    const ReachExecution& x = out_.reaches[static_cast<std::size_t>(r)];
    normal = normal && x.ran && x.result.normal;
    out_.runs_made += x.result.runs.size();
    if (x.ran && x.result.base_ok()) base[static_cast<std::size_t>(r)] = &x.result.runs.front().result;
    if (x.ran && !x.result.normal) ++out_.runs_failed;
  }
  // One failed or skipped reach is enough to leave out the system minimum and the network's
  // tables; the results of the other reaches still go back to the caller.
  if (!normal) {
    out_.status = AnalysisStatus::deck_fails;
    out_.message = "a reach of the network ended with errors";
    return std::move(out_);
  }
  out_.minimum_do = system_minimum(base);
  if (reach_rq_.sensitivity) {
    sensitivity_rows();
    if (reach_rq_.write.table && !replace_file(table_path_, network_sensitivity_table(out_))) {
      out_.status = AnalysisStatus::deck_fails;
      out_.message = "cannot write the file " + table_path_;
      return std::move(out_);
    }
  }
  if (!rq_.profiles_csv.empty() && !replace_file(rq_.profiles_csv, network_profiles_csv(out_.network, base))) {
    out_.status = AnalysisStatus::deck_fails;
    out_.message = "cannot write the file " + rq_.profiles_csv;
    return std::move(out_);
  }
  out_.status = AnalysisStatus::ok;
  return std::move(out_);
}

void NetworkExecution::sensitivity_rows() {
  const ExecutionResult& first = out_.reaches.front().result;
  for (std::size_t i = 0; i < first.runs.size(); ++i) {
    std::vector<const RunResult*> runs;
    // Taken in reach order, so that the index system_minimum reports is the reach number. The
    // labels of the row come from the first reach, since all reaches share one plan.
    for (const ReachExecution& x : out_.reaches) runs.push_back(&x.result.runs[i].result);
    const ExecutionRun& run = first.runs[i];
    out_.sensitivity.push_back({run.set, run.column, run.code_index, run.value, system_minimum(runs)});
  }
}

}  // namespace

std::string network_sensitivity_table(const NetworkRunResult& result) {
  std::string out = "NETWORK SENSITIVITY TABLE: THE SYSTEM'S MINIMUM DO\r\n" + result.network.path() + "\r\n\r\n";
  out += " RUN  SET  COL  PARAMETER                        CHANGE  MINIMUM DO  REACH       RIVER MILE\r\n";
  for (std::size_t i = 0; i < result.sensitivity.size(); ++i) {
    const NetworkSensitivityRow& row = result.sensitivity[i];
    const bool base = i == 0;
    // Codes count from 1 and the array from 0: code 1 reads element 0. A code outside the range
    // gets the XXXXXXXX text instead of an index past the array.
    const bool listed = row.code_index >= 1 && row.code_index <= model::kSensitivitySlots;
    const std::string what =
        base ? "BASE RUN"
             : listed ? std::string(model::kSensitivityCodes[static_cast<std::size_t>(row.code_index - 1)].description)
                      : "XXXXXXXX";
    std::string line = padded(std::to_string(i), 4, true) + padded(std::to_string(row.set), 5, true) +
                       padded(std::to_string(row.column), 5, true) + "  " + padded(records_trim(what), 30, false) +
                       padded(base ? std::string() : fixed_text(row.value, 1), 9, true);
    // Without a minimum the row ends after the change column.
    if (row.minimum.found) {
      line += padded(fixed_text(row.minimum.at.value, 3), 12, true) + "  " +
              padded(result.network.reach(row.minimum.reach).name, 10, false) +
              padded(fixed_text(row.minimum.at.mile, 2), 12, true);
    }
    out += line + "\r\n";
  }
  return out;
}

NetworkRunResult run_network(const NetworkRunRequest& request) {
  NetworkExecution x(request);
  return x.run();
}

// A reach that fails or is skipped keeps 0 in `solved`, so everything downstream of it is skipped
// in turn, while other branches go on.
void solve_in_order(const Network& network, int jobs, const std::function<bool(int, Runner&)>& solve) {
  // In waves: a reach's wave is one past the latest of the reaches flowing into it, so each
  // wave is a batch of independent reaches for the pool. Solve order within a wave is kept.
  const int n = network.size();
  std::vector<int> wave(static_cast<std::size_t>(n), 0);
  int waves = 0;
  // Relies on order() listing tributaries before the reach they join, since their waves must be
  // known by then. If A and B flow into C, and C and headwater E into D, then A, B and E get wave
  // 0, C wave 1 and D wave 2: three waves.
  for (int r : network.order()) {
    for (const NetworkJoin& j : network.reach(r).inflows)
      wave[static_cast<std::size_t>(r)] = std::max(wave[static_cast<std::size_t>(r)], wave[static_cast<std::size_t>(j.tributary)] + 1);
    waves = std::max(waves, wave[static_cast<std::size_t>(r)] + 1);
  }
  // char rather than bool: the workers of a batch write their elements at the same time without a
  // lock, and vector<bool> would pack them into shared bytes.
  std::vector<char> solved(static_cast<std::size_t>(n), 0);
  for (int w = 0; w < waves; ++w) {
    // A reach runs only when every reach flowing into it was solved.
    std::vector<int> batch;
    for (int r : network.order()) {
      if (wave[static_cast<std::size_t>(r)] != w) continue;
      bool inputs = true;
      for (const NetworkJoin& j : network.reach(r).inflows) inputs = inputs && solved[static_cast<std::size_t>(j.tributary)];
      if (inputs) batch.push_back(r);
    }
    // The next wave reads what this one stores, so the whole batch has to be done before the loop
    // goes on.
    parallel_for(batch.size(), jobs, [&](std::size_t k) {
      const int r = batch[k];
      solved[static_cast<std::size_t>(r)] = solve(r, thread_runner()) ? 1 : 0;
    });
  }
}

// `results` is sized up front, so the mouth pointers stay valid and each worker writes its own
// element. `options_of` is called on the workers, possibly several at once when `jobs` is not 1,
// and the inflows it sets are replaced.
std::vector<RunResult> run_network_once(const Network& network, const std::function<RunOptions(int)>& options_of,
                                        int jobs) {
  std::vector<RunResult> results(static_cast<std::size_t>(network.size()));
  solve_in_order(network, jobs, [&](int r, Runner& runner) {
    const NetworkReach& reach = network.reach(r);
    std::vector<const Mouth*> mouths(results.size(), nullptr);
    for (const NetworkJoin& j : reach.inflows) mouths[static_cast<std::size_t>(j.tributary)] = &results[static_cast<std::size_t>(j.tributary)].mouth;
    RunOptions options = options_of(r);
    options.added_inflows = network.inflows_into(r, mouths);
    results[static_cast<std::size_t>(r)] = runner.run(reach.deck, options);
    return results[static_cast<std::size_t>(r)].ok;
  });
  return results;
}

// The position in `runs` is taken as the reach number, so a reach without a run must be passed as
// null, not left out.
NetworkMinimum system_minimum(const std::vector<const RunResult*>& runs) {
  NetworkMinimum m;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const RunResult* run = runs[r];
    if (run == nullptr || !run->ok || !run->modelled[5]) continue;
    // Strictly less, so the first reach wins a tie: minima 4.2, 3.1 and 3.1 give reach 1.
    if (!m.found || run->minimum_do.value < m.at.value) m = {true, static_cast<int>(r), run->minimum_do};
  }
  return m;
}

std::vector<std::string> network_window_lines(const NetworkRunResult& result) {
  std::vector<std::string> lines;
  // A run stopped before solving has no entries in `reaches`, and indexing by reach number would
  // go past the end.
  if (result.reaches.size() != static_cast<std::size_t>(result.network.size())) return lines;
  for (int r : result.network.order()) {
    const std::vector<std::string> own = reach_lines(result, r);
    lines.insert(lines.end(), own.begin(), own.end());
  }
  return lines;
}

// Needs one entry in `reaches` per reach of the network, that is, a run that got as far as
// solving.
std::vector<std::string> network_summary(const NetworkRunResult& result) {
  std::vector<std::string> lines;
  const Network& n = result.network;
  lines.push_back("     NETWORK " + n.path());
  lines.push_back("     REACH        MINIMUM DO (MG/L)   AT RIVER MILE   JUNCTION");
  for (int r : n.order()) {
    const ReachExecution& x = result.reaches[static_cast<std::size_t>(r)];
    std::string row = "     " + padded(n.reach(r).name, 10, false);
    // Looks at the base run alone, so a reach that failed in a later sensitivity run can still
    // show its minimum.
    if (!x.ran || !x.result.base_ok()) {
      row += "   not run to its end";
    } else if (!x.result.runs.front().result.modelled[5]) {
      row += "   DO not modelled";
    } else {
      const MinimumDo& m = x.result.runs.front().result.minimum_do;
      row += padded(fixed_text(m.value, 2), 20, true) + padded(fixed_text(m.mile, 2), 16, true) +
             padded(std::to_string(m.junction), 11, true);
    }
    lines.push_back(row);
  }
  if (result.minimum_do.found) {
    const MinimumDo& m = result.minimum_do.at;
    lines.push_back("     SYSTEM MINIMUM DO " + fixed_text(m.value, 2) + " MG/L IN REACH " +
                    n.reach(result.minimum_do.reach).name + " AT RIVER MILE " + fixed_text(m.mile, 2));
  }
  return lines;
}

std::string network_profiles_csv(const Network& network, const std::vector<const RunResult*>& runs) {
  // Every column any reach has, so that the rows of all reaches line up.
  std::array<bool, 14> modelled{};
  for (const RunResult* run : runs)
    if (run != nullptr)
      for (std::size_t f = 0; f < modelled.size(); ++f) modelled[f] = modelled[f] || run->modelled[f];
  std::string out;
  for (int r = 0; r < network.size(); ++r) {
    const RunResult* run = runs[static_cast<std::size_t>(r)];
    if (run == nullptr) continue;
    // A stand-alone result with the reach's profiles but the combined column flags, so that
    // profiles_csv lays out the same columns for each reach.
    RunResult shown;
    shown.profiles = run->profiles;
    shown.modelled = modelled;
    const std::string table = profiles_csv(shown);
    // Length of the header with its line end: for "junction,mile" the line end is found at 13 and
    // the rows start at 15. Only the first table's header is kept.
    const std::size_t body = table.find("\r\n") + 2;
    if (out.empty()) out = "reach," + table.substr(0, body);
    const std::string prefix = network.reach(r).name + ",";
    // Copies the rows one at a time, each behind the reach's name. The step to the next row relies
    // on each line, the last included, ending in CRLF.
    for (std::size_t k = body; k < table.size();) {
      const std::size_t end = table.find("\r\n", k) + 2;
      out += prefix + table.substr(k, end - k);
      k = end;
    }
  }
  return out;
}

}  // namespace halveron::engine
