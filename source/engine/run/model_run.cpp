/*
 * Parses a deck once and runs the steady-state model on it as often as wanted. Runner::run checks
 * the parameter changes, rebuilds its model state, sets the sensitivity factors, drives the model
 * and copies the outcome into a RunResult, so the result outlives the next use of the state. The
 * parsed deck is shared by the runs, while each thread works on a state of its own. run_parallel
 * hands results over as they finish, and run_many puts them back in the order of their options.
 */
#include "engine/run/model_run.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "graphics/plot_files.h"
#include "model/constituents.h"
#include "model/model_state.h"
#include "model/run_driver.h"
#include "model/sensitivity_codes.h"
#include "model/summary.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

constexpr const char* kVersionLine = "HALVERON Version 1.15";
constexpr const char* kOrganisation = "HALVERON Water Quality Modelling Project";

// The deck's lines read straight from the shared text, without a copy per run.
class TextLines : public records::LineSource {
 public:
  // Only a view is held, so the text must outlive the reader.
  explicit TextLines(std::string_view text) : text_(text) {}
  bool next(std::string& line) override {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    // A last line without a newline still counts. "A\r\nB" gives A and B, and "A\n" gives A alone,
    // with no empty line after it.
    if (end == std::string_view::npos) end = text_.size();
    std::string_view l = text_.substr(pos_, end - pos_);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line.assign(l);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Keeps the window lines and picks out the program's messages with the deck line being read.
class ResultSink : public model::MessageSink {
 public:
  ResultSink(RunResult& result, const model::ModelState& s) : result_(result), s_(s) {}
  void line(std::string_view text) override {
    result_.window_lines.emplace_back(text);
    // The line number is read from the live state as the message arrives, so it is that of the
    // card being read at that moment.
    if (text.starts_with(" *****")) result_.messages.push_back({std::string(text), s_.line_no});
  }
  // Drops nothing: the lines are the run's record, and summary_lines_from is an index into them.
  void clear() override {}

 private:
  RunResult& result_;
  const model::ModelState& s_;
};

// Slot values are applied last and replace a change made to the same slot; the two are not
// multiplied. A change of 1.2 followed by a slot value of 1.1 leaves 1.1.
void apply_changes(model::ModelState& s, const RunOptions& options) {
  model::set_neutral_factors(s.sens_factor);
  for (const ParameterChange& c : options.changes) {
    if (const model::SensitivityCode* code = model::find_sensitivity_code(c.code)) {
      s.sens_factor[code->slot] = model::sensitivity_factor(*code, c.value);
    }
  }
  for (const SlotValue& v : options.slot_values) {
    // A slot outside the range is skipped, which keeps the write inside the base run's slots.
    if (v.slot >= 1 && v.slot <= model::kBaseRunSlots) s.sens_factor[v.slot] = v.value;
  }
}

void collect_profiles(const model::ModelState& s, RunResult& result) {
  Profiles& p = result.profiles;
  // The clamp bounds every loop below; with no junctions the vectors are empty and no minimum is
  // looked for.
  const int n = std::clamp(s.n_junctions, 0, model::kCapacity);
  p.points = n;
  p.mile.assign(static_cast<std::size_t>(n), 0.0f);
  p.record[0].assign(static_cast<std::size_t>(n), 0.0f);
  for (int i = 1; i <= n; ++i) {
    p.mile[static_cast<std::size_t>(i - 1)] = s.junction_mile[i];
    // Miles to kilometres: mile 10.0 is stored as 16.09.
    p.record[0][static_cast<std::size_t>(i - 1)] = s.junction_mile[i] * 1.609f;
  }
  for (int r = 1; r <= kRecords; ++r) {
    auto& values = p.record[static_cast<std::size_t>(r)];
    values.resize(static_cast<std::size_t>(n));
    graphics::plot_record(s, r, values);
  }
  if (s.modelled[5] && n > 0) {
    MinimumDo m{s.pred_do[1], 1, s.junction_mile[1]};
    for (int i = 2; i <= n; ++i) {
      // The strict comparison keeps the lowest junction number on a tie: 6.0, 4.5, 4.5 gives
      // junction 2.
      if (s.pred_do[i] < m.value) m = {s.pred_do[i], i, s.junction_mile[i]};
    }
    result.minimum_do = m;
  }
}

void collect_mouth(const model::ModelState& s, RunResult& result) {
  if (s.n_junctions < 1) return;
  result.mouth.flow = s.point_outflow[1];
  for (const model::Constituent& c : model::kConstituents) {
    // The prediction is a member pointer to the constituent's array in the state; element 1 is its
    // value at junction 1. Constituents not modelled keep the result's initial value.
    if (s.modelled[c.modelled]) result.mouth.concentration[static_cast<std::size_t>(c.modelled)] = (s.*c.prediction)[1];
  }
}

// Also called for a run that ended with errors, so its title and switches are known even without
// profiles.
void keep_run_facts(const model::ModelState& s, RunResult& result) {
  for (int k = 1; k <= 13; ++k) result.modelled[static_cast<std::size_t>(k)] = s.modelled[k];
  for (int k = 1; k <= std::min(s.n_fixed_do, model::kCapacity); ++k) result.fixed_do_junctions.push_back(s.fixed_do_junction[k]);
  // Sorting must come first, as unique drops only neighbouring duplicates: 7, 3, 7 becomes 3, 7.
  std::sort(result.fixed_do_junctions.begin(), result.fixed_do_junctions.end());
  result.fixed_do_junctions.erase(std::unique(result.fixed_do_junctions.begin(), result.fixed_do_junctions.end()),
                                  result.fixed_do_junctions.end());
  result.title = std::string(records::trimmed(s.title));
  result.cons_code = std::string(records::trimmed(s.cons_code));
}

// A run whose changes cannot be made ends before its first card, with the reason as its message.
RunResult refused(const std::string& error) {
  RunResult r;
  r.errors = 1;
  r.window_lines.push_back(" ***** PARAMETER CHANGE REFUSED: " + error);
  r.messages.push_back({r.window_lines.back(), 0});
  return r;
}

}  // namespace

std::optional<Deck> Deck::read(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = path.string() + " DOES NOT EXIST";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + " DOES NOT EXIST";
    return std::nullopt;
  }
  // In blocks, not character by character through stream iterators.
  std::string text;
  // The last, short block makes read fail but gcount still holds its bytes, hence the second test.
  // A file of 70000 bytes arrives as 65536 and then 4464.
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<std::size_t>(in.gcount()));
  return from_text(std::move(text), path.string());
}

Deck Deck::from_text(std::string text, std::string path) {
  Deck d;
  records::drop_byte_order_mark(text);
  // The text moves to its shared home before parsing, since the reader views it in place.
  d.text_ = std::make_shared<const std::string>(std::move(text));
  TextLines lines(*d.text_);
  auto parsed = std::make_shared<model::ParsedDeck>(model::parse_deck(&lines));
  // Must use the same reader straight after parse_deck, because it carries on from the position
  // where parsing stopped.
  model::read_line_after_halt(&lines, *parsed);
  d.parsed_ = std::move(parsed);
  d.path_ = std::move(path);
  return d;
}

// Stops at the first fault and leaves `error` untouched when there is none. Finiteness is tested
// before the bound, so the bound check never sees a NaN or an infinity.
ChangeFault check_changes(const std::vector<ParameterChange>& changes, std::string& error) {
  for (const ParameterChange& c : changes) {
    const model::SensitivityCode* code = model::find_sensitivity_code(c.code);
    if (code == nullptr) {
      error = "unknown parameter code '" + c.code + "'";
      return ChangeFault::unknown_code;
    }
    if (!std::isfinite(c.value)) {
      error = "the value of " + c.code + " is not a number";
      return ChangeFault::not_a_number;
    }
    if (!model::change_allowed(*code, c.value)) {
      error = model::beyond_bound_message(*code, c.value);
      return ChangeFault::beyond_bound;
    }
  }
  return ChangeFault::none;
}

// The state is allocated once here and rebuilt in place by each run. A Runner must therefore not
// make two runs at the same time.
Runner::Runner() : state_(std::make_unique<model::ModelState>()) {}
Runner::~Runner() = default;
Runner::Runner(Runner&&) noexcept = default;
Runner& Runner::operator=(Runner&&) noexcept = default;

RunResult Runner::run(const Deck& deck, const RunOptions& options) {
  if (std::string error; check_changes(options.changes, error) != ChangeFault::none) return refused(error);
  // A freshly initialised state for every run: nothing of the previous run survives.
  std::destroy_at(state_.get());
  std::construct_at(state_.get());
  model::ModelState& s = *state_;
  apply_changes(s, options);
  s.sens_run = options.sens_run;  // progress lines come from the base run only

  RunResult result;
  ResultSink window(result, s);
  model::Report report;
  model::Run run;
  run.window = &window;
  // The report goes to the caller's stream or to a private one in memory; only the private one
  // ends up in result.report.
  model::Report* out = options.report_to != nullptr ? options.report_to : &report;
  if (options.report) {
    if (options.report_to == nullptr) report.open_in_memory();
    run.report = out;
  }
  run.datafile = deck.path();
  run.trace_path = options.trace_path;
  if (options.keep_trace) run.trace_text = &result.trace;
  run.version = records::fixed(options.version.empty() ? kVersionLine : options.version, 80);
  run.orgname = records::fixed(options.orgname.empty() ? kOrganisation : options.orgname, 80);
  run.switches = options.switches;
  if (options.clock) run.clock = options.clock;
  run.added_inflows = options.added_inflows;

  int nerror = 0;
  model::run_steady_state(s, run, nerror, deck.parsed());
  result.errors = nerror;
  result.ok = nerror == 0;
  keep_run_facts(s, result);
  result.runstamp = run.runstamp;
  result.summary_text_from = report.text().size();
  result.summary_lines_from = result.window_lines.size();
  if (result.ok) {
    // A report that could not be written gets no summary: the run ends there with the message.
    if (options.report && options.summary && !out->failed()) model::write_summary(s, run);
    // Collected only for a run without errors; otherwise the profiles and mouth values stay as
    // initialised.
    collect_profiles(s, result);
    collect_mouth(s, result);
  }
  if (options.report && options.report_to == nullptr) result.report = report.take_text();
  return result;
}

RunResult run(const Deck& deck, const RunOptions& options) {
  Runner runner;
  return runner.run(deck, options);
}

Runner& thread_runner() {
  // Lives as long as its thread, so a worker reuses one state for all its runs. The reference must
  // not be handed to another thread.
  thread_local Runner runner;
  return runner;
}

std::size_t run_parallel(const Deck& deck, std::size_t count, int jobs,
                         const std::function<RunOptions(std::size_t)>& options_of,
                         const std::function<void(std::size_t, RunResult&)>& consume, const Progress& progress) {
  // Counts the runs that were made and consumed, so a cancelled batch can return less than
  // `count`.
  std::atomic<std::size_t> done{0};
  // Which thread makes run i does not matter: every run starts from a fresh state.
  parallel_for(
      count, jobs,
      [&](std::size_t i) {
        const RunOptions options = options_of(i);
        RunResult r = thread_runner().run(deck, options);
        // Called on the thread that made the run, in order of completion, so `consume` must cope
        // with calls from several threads at once.
        consume(i, r);
        const std::size_t d = done.fetch_add(1) + 1;
        if (progress.on_progress) progress.on_progress(d, count);
      },
      progress.cancel);
  return done.load();
}

std::vector<RunResult> run_many(const Deck& deck, const std::vector<RunOptions>& options, int jobs,
                                const Progress& progress) {
  // Sized beforehand so that each run moves into its own element without a lock. A run that
  // cancelling left out keeps a default RunResult.
  std::vector<RunResult> results(options.size());
  run_parallel(
      deck, options.size(), jobs, [&](std::size_t i) { return options[i]; },
      [&](std::size_t i, RunResult& r) { results[i] = std::move(r); }, progress);
  return results;
}

std::string first_message(const RunResult& r) {
  if (r.messages.empty()) return "the run ended with errors";
  std::string_view text = records::trimmed(r.messages.front().text);
  // For a text of blanks the search gives npos, and the minimum turns that into the full length,
  // leaving an empty string.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  return std::string(text);
}

}  // namespace halveron::engine
