#include "engine/run/execution.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "engine/check/analysis_gate.h"
#include "engine/check/deck_check.h"
#include "engine/files/files.h"
#include "engine/run/profiles.h"
#include "graphics/plot_files.h"
#include "graphics/units.h"
#include "model/messages.h"
#include "model/sensitivity_codes.h"
#include "model/sensitivity_table.h"
#include "records/record.h"
#include "graphics/plot_records.h"

namespace halveron::engine {

using records::layout;

namespace {

constexpr const char* kWithErrors = "    ..... EXECUTION TERMINATED WITH ERRORS";
constexpr const char* kNormally = "    ..... EXECUTION TERMINATED NORMALLY";
constexpr const char* kTraceName = "temp.txt";

// ---- the plot data files, written as each run is emitted ----

std::string value_records(const Profiles& p) {
  std::string out;
  for (int r = 1; r <= kRecords; ++r) graphics::append_reals_record(out, p.record[static_cast<std::size_t>(r)]);
  return out;
}

std::string base_plot_bytes(const Profiles& p) {
  std::string out;
  graphics::append_distance_record(out, p.record[0]);
  return out + value_records(p);
}

std::string count_record(int count) {
  std::string out;
  graphics::append_count_record(out, count);
  return out;
}

std::string sens_plot_bytes(const ExecutionRun& run) {
  std::string out;
  graphics::append_header_record(out, run.code_index, run.value);
  return out + value_records(run.result.profiles);
}

// ---- the sensitivity table's view of the runs in memory ----

class MemoryReadBack : public model::PlotReadBack {
 public:
  explicit MemoryReadBack(const std::vector<ExecutionRun>& runs) : runs_(runs) {}
  bool read_base(int, std::span<const float>& dissolved_oxygen) override {
    dissolved_oxygen = oxygen(runs_.front());
    return true;
  }
  bool read_count(int) override {
    next_ = 1;
    return true;
  }
  bool read_run(int& code_index, float& value, std::span<const float>& dissolved_oxygen) override {
    if (next_ >= runs_.size()) return false;
    const ExecutionRun& run = runs_[next_++];
    code_index = run.code_index;
    value = run.value;
    dissolved_oxygen = oxygen(run);
    return true;
  }

 private:
  static std::span<const float> oxygen(const ExecutionRun& run) {
    return run.result.profiles.record[graphics::record::dissolved_oxygen];
  }
  const std::vector<ExecutionRun>& runs_;
  std::size_t next_ = 1;
};

// The 30-character descriptions of code indexes 1..40, as the table prints them.
std::vector<std::string> code_descriptions() {
  std::vector<std::string> out;
  for (int m = 1; m <= graphics::kSensCodes; ++m) {
    const bool listed = m <= model::kSensitivitySlots;
    out.push_back(records::fixed(listed ? model::kSensitivityCodes[static_cast<std::size_t>(m - 1)].description
                                        : std::string_view("XXXXXXXX"),
                                 30));
  }
  return out;
}

// A temp.txt of the program's own: every line one integer and one or three reals in the free
// layout the trace is written in. Anything else is the user's and is never written over.
bool looks_like_trace(const std::string& path) {
  records::TextFile file;
  if (!file.open(path)) return false;
  std::string line;
  bool any = false;
  while (file.next(line)) {
    any = true;
    if (line.empty() || line[0] != ' ') return false;
    int fields = 0;
    std::size_t k = 0;
    while (k < line.size()) {
      while (k < line.size() && line[k] == ' ') ++k;
      if (k == line.size()) break;
      const std::size_t start = k;
      while (k < line.size() && line[k] != ' ') ++k;
      const std::string field = line.substr(start, k - start);
      if (field.find_first_not_of("0123456789+-.E") != std::string::npos) return false;
      ++fields;
    }
    if (fields != 2 && fields != 4) return false;
  }
  return any;
}

// ---- one execution ----

class Execution {
 public:
  explicit Execution(const ExecutionRequest& rq) : rq_(rq) {}
  ExecutionResult run();

 private:
  bool inputs_pass();
  void say(std::string_view text, int line = 0);
  void say(const records::Layout& l, std::initializer_list<records::Value> values);
  void cannot_write(const std::string& path) {
    int n = 0;
    CountingSink sink(*this);
    model::cannot_write(&sink, path, n);
    out_.errors += n;
  }
  std::optional<std::string> overwritten_input() const;
  RunOptions options_of(std::size_t i) const;
  void begin_run(std::size_t i);
  bool emit(std::size_t i, RunResult& r, bool streamed);
  bool commit_report();
  bool run_all();
  bool write_report(std::string_view text);
  void write_trace();
  bool write_table();
  bool write_csv();
  void commit_plot_files();
  bool plot_data() const { return rq_.graphics || rq_.sensitivity; }

  // Window lines that model routines send, taken into the result.
  class CountingSink : public model::MessageSink {
   public:
    explicit CountingSink(Execution& x) : x_(x) {}
    void line(std::string_view text) override { x_.say(text); }

   private:
    Execution& x_;
  };

  const ExecutionRequest& rq_;
  ExecutionResult out_;
  std::optional<Deck> deck_;
  std::vector<ExecutionRun> plan_;
  std::string folder_;
  std::string profiles_csv_;  // the CSV's path, absolute
  ScratchFile report_;
  model::Report stream_;  // the report's lines into report_
  bool report_open_ = false;
  ScratchFile base_plot_, sens_plot_;
  std::string trace_;
  bool trace_reached_ = false;
};

void Execution::say(std::string_view text, int line) {
  out_.window_lines.emplace_back(text);
  if (text.starts_with(" *****")) out_.messages.push_back({std::string(text), line});
  if (rq_.window != nullptr) rq_.window->line(text);
}

void Execution::say(const records::Layout& l, std::initializer_list<records::Value> values) {
  std::string text;
  records::write(l, values, text);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  say(text);
}

// The files an execution writes, so that a deck of one of those names is refused.
std::optional<std::string> Execution::overwritten_input() const {
  const FileNames& f = out_.files;
  const std::vector<std::string> outputs = {f.outfile, f.sntfile, joined(folder_, kTraceName), f.basefile + ".pb1",
                                            f.basefile + ".ps1", profiles_csv_};
  for (const std::string& path : outputs) {
    if (!path.empty() && same_file(f.datafile, path)) return path;
  }
  return std::nullopt;
}

RunOptions Execution::options_of(std::size_t i) const {
  RunOptions o;
  o.changes = rq_.base_changes;
  const ExecutionRun& planned = plan_[i];
  if (i > 0) {
    // TEMP is shifted by degrees; every other slot scaled by a per cent change.
    constexpr int kTemperatureSlot = model::sensitivity_slot("TEMP");
    const int m = planned.code_index;
    o.slot_values.push_back({m, m == kTemperatureSlot ? planned.value : 1.0f + planned.value / 100.0f});
  }
  o.sens_run = static_cast<int>(i);
  o.switches = rq_.switches;
  o.report = rq_.write.report;
  o.summary = rq_.summary;
  o.keep_trace = rq_.write.trace;
  o.clock = rq_.clock;
  o.version = rq_.version;
  o.orgname = rq_.orgname;
  if (i < rq_.added_inflows.size()) o.added_inflows = rq_.added_inflows[i];
  return o;
}

bool Execution::write_report(std::string_view text) {
  if (!report_open_) return true;
  stream_.write_text(text);
  return !stream_.failed();
}

bool Execution::commit_report() {
  report_open_ = false;
  const bool flushed = stream_.close();
  return report_.commit(out_.files.outfile) && flushed;
}

// The line that opens sensitivity run i, in the report and the window.
void Execution::begin_run(std::size_t i) {
  if (i == 0) return;
  static const auto& L = layout("(5X,'..... BEGIN SENSITIVITY RUN',I3,' ON PARAMETER SET',I3,' AND COLUMN',I3)");
  const int n = static_cast<int>(i);
  const ExecutionRun& run = plan_[i];
  std::string text;
  records::write(L, {n, run.set, run.column}, text);
  write_report(text);
  say(L, {n, run.set, run.column});
}

// The run's report, lines, plot data and bookkeeping, in the order of the sequential analysis.
// False when the run ended the execution.
// `streamed`: the run wrote its report straight into the file, after begin_run.
bool Execution::emit(std::size_t i, RunResult& r, bool streamed) {
  ExecutionRun run = plan_[i];
  if (!streamed) begin_run(i);
  const std::string_view report(r.report);
  const bool written = streamed ? !stream_.failed() : write_report(report.substr(0, r.summary_text_from));
  std::size_t m = 0;
  auto take_lines = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const std::string& text = r.window_lines[k];
      // The messages keep the deck line they arose at.
      int line = 0;
      if (text.starts_with(" *****") && m < r.messages.size()) line = r.messages[m++].line;
      say(text, line);
    }
  };
  take_lines(0, r.summary_lines_from);
  if (!r.trace.empty()) {
    trace_ = std::move(r.trace);
    trace_reached_ = true;
  }
  out_.runstamp = r.runstamp;
  if (!written) cannot_write(out_.files.outfile);
  out_.errors += r.errors;
  if (out_.errors > 0) {
    std::string().swap(r.report);
    run.result = std::move(r);
    out_.runs.push_back(std::move(run));
    return false;
  }
  if (!streamed) write_report(report.substr(r.summary_text_from));
  take_lines(r.summary_lines_from, r.window_lines.size());
  std::string().swap(r.report);  // its memory too: an analysis keeps every run's profiles
  run.result = std::move(r);
  if (plot_data()) {
    if (rq_.write.plot_files) {
      bool ok = true;
      std::string failed;
      if (i == 0) {
        ok = base_plot_.create(folder_, "." + out_.files.namepart + ".pb1.", "") &&
             base_plot_.write(base_plot_bytes(run.result.profiles));
        if (!ok) failed = out_.files.basefile + ".pb1";
        if (ok && rq_.sensitivity) {
          ok = sens_plot_.create(folder_, "." + out_.files.namepart + ".ps1.", "") &&
               sens_plot_.write(count_record(out_.parameters.runs()));
          if (!ok) failed = out_.files.basefile + ".ps1";
        }
      } else {
        ok = sens_plot_.write(sens_plot_bytes(run));
        if (!ok) failed = out_.files.basefile + ".ps1";
      }
      if (!ok) {
        cannot_write(failed);
        out_.runs.push_back(std::move(run));
        return false;
      }
    }
    if (i == 0) say(layout("(5X,'..... GRAPHICS DATA FOR PLOT',I2,' WRITTEN TO UNIT',I3)"), {1, 11});
  }
  if (i == 0 && rq_.graphics && rq_.overlay) {
    out_.overlay_file = records::fixed(measured_data_name(deck_->parsed()), 30);
  }
  out_.runs.push_back(std::move(run));
  return true;
}

// The runs on the worker pool; the calling thread emits them in order, so the files and the
// window see exactly the sequence of a one-by-one analysis. A run that ends the execution ends
// the batch; runs made beyond it are dropped unseen.
bool Execution::run_all() {
  const std::size_t count = plan_.size();
  const int workers = count <= 1 ? 1 : worker_count(rq_.jobs, count);
  if (workers <= 1) {
    // One by one, each run's report straight into the file: no report is held in memory.
    Runner runner;
    for (std::size_t i = 0; i < count; ++i) {
      begin_run(i);
      RunOptions o = options_of(i);
      if (report_open_) o.report_to = &stream_;
      RunResult r = runner.run(*deck_, o);
      if (!emit(i, r, report_open_)) return false;
    }
    return true;
  }
  std::vector<RunOptions> options(count);
  for (std::size_t i = 0; i < count; ++i) options[i] = options_of(i);
  std::vector<RunResult> done(count);
  bool ok = true;
  // Results wait in memory until their turn; the runs go at most this far ahead.
  parallel_ordered(
      count, workers, 2 * static_cast<std::size_t>(workers),
      [&](std::size_t i) { done[i] = thread_runner().run(*deck_, options[i]); },
      [&](std::size_t i) {
        RunResult r = std::move(done[i]);
        return ok = emit(i, r, false);
      });
  return ok;
}

// The trace of the last run that reached the flows, never over a temp.txt of the user's.
void Execution::write_trace() {
  if (!rq_.write.trace || !trace_reached_) return;
  const std::string path = joined(folder_, kTraceName);
  if (file_exists(path) && !looks_like_trace(path)) {
    say(layout("(' ***** FLOW TRACE NOT WRITTEN, A FILE OF ANOTHER KIND HAS ITS NAME: ',A)"), {path});
    return;
  }
  replace_file(path, trace_);  // a diagnostic only: the execution does not depend on it
}

bool Execution::write_table() {
  std::vector<model::TableSet> sets;
  for (const SensitivitySet& s : out_.parameters.sets) sets.push_back({s.runs(), s.code_index});
  static const std::vector<std::string> descriptions = code_descriptions();
  model::Report table;
  table.open_in_memory();
  MemoryReadBack plots(out_.runs);
  CountingSink sink(*this);
  int n = 0;
  const std::string title = records::fixed(out_.runs.front().result.title, 80);
  model::write_sensitivity_table(1, plots, sets, descriptions, title, table, &sink, n);
  out_.errors += n;
  if (rq_.write.table && !replace_file(out_.files.sntfile, table.text())) cannot_write(out_.files.sntfile);
  if (out_.errors > 0) return false;
  say("     ..... SENSITIVITY TABLE CREATED");
  return true;
}

bool Execution::write_csv() {
  if (profiles_csv_.empty()) return true;
  const RunResult& base = out_.runs.front().result;
  if (!replace_file(profiles_csv_, profiles_csv(base))) {
    cannot_write(profiles_csv_);
    return false;
  }
  return true;
}

void Execution::commit_plot_files() {
  // With plotflag the kept files are always this execution's: an earlier pair goes even when
  // this one wrote none. A file that cannot be renamed into place is left out, as a kept plot
  // file always was.
  if (!rq_.write.plot_files) return;
  const std::string base = out_.files.basefile + ".pb1", sens = out_.files.basefile + ".ps1";
  if (base_plot_.file() != nullptr) {
    base_plot_.commit(base);
  } else if (is_regular_file(base)) {
    delete_file(base);
  }
  if (sens_plot_.file() != nullptr) {
    sens_plot_.commit(sens);
  } else if (is_regular_file(sens)) {
    delete_file(sens);
  }
}

// An execution with sensitivity runs or parameter changes is an analysis: the checker sees
// the deck, the parameter file it reads and the measured data its graphs read before any run.
// Its warnings come first among the window lines; an error ends the execution there. A plain
// run is not checked: the model reports its own errors, as it always has.
bool Execution::inputs_pass() {
  if (!rq_.sensitivity && rq_.base_changes.empty()) return true;
  AnalysisInputs inputs;
  inputs.deck_path = out_.files.datafile;
  inputs.deck_text = deck_->text();
  inputs.with_measured = rq_.graphics && rq_.overlay;
  inputs.parameter_sets = rq_.sensitivity && !rq_.parameters;
  const InputCheck check = check_analysis_inputs(inputs);
  const std::string lines = finding_lines(check.findings);
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    say(std::string_view(lines).substr(at, end - at));
    at = end + 1;
  }
  if (check.passed()) return true;
  out_.errors = static_cast<int>(check.errors().size()) + (check.error.empty() ? 0 : 1);
  say("    ..... " + refusal_line(check));
  say(kWithErrors);
  return false;
}

ExecutionResult Execution::run() {
  if (rq_.deck_path.empty() && !rq_.deck_text) {
    say("NO FILE HAS BEEN LOADED");
    return std::move(out_);
  }
  out_.files.datafile = rq_.deck_path;
  derive_file_names(out_.files, rq_.base_folder);
  folder_ = rq_.output_folder.empty() ? out_.files.curdir : absolute_path(rq_.output_folder, rq_.base_folder);
  profiles_csv_ = absolute_path(rq_.write.profiles_csv, rq_.base_folder);
  for (const std::string* path : {&rq_.deck_path, &rq_.output_folder, &rq_.write.profiles_csv}) {
    if (path->empty() || !absolute_path(*path, rq_.base_folder).empty()) continue;
    say(*path + " IS A RELATIVE PATH AND THE REQUEST GIVES NO FOLDER IT STARTS IN");
    return std::move(out_);
  }
  if (!rq_.output_folder.empty()) {
    out_.files.basefile = joined(folder_, out_.files.namepart);
    out_.files.outfile = out_.files.basefile + ".out";
    out_.files.sntfile = out_.files.basefile + ".snt";
  }
  if (rq_.deck_text) {
    deck_ = Deck::from_text(*rq_.deck_text, out_.files.datafile);
  } else {
    std::string error;
    deck_ = Deck::read(out_.files.datafile, error);
    if (!deck_) {
      say(out_.files.datafile + " DOES NOT EXIST");
      return std::move(out_);
    }
  }
  if (rq_.window != nullptr) rq_.window->clear();
  if (auto clash = overwritten_input()) {
    say(model::messages::input_would_be_overwritten(), {*clash});
    out_.errors = 1;
    say(kWithErrors);
    return std::move(out_);  // nothing is written, renamed or deleted
  }
  if (!inputs_pass()) return std::move(out_);  // nothing is written, renamed or deleted
  out_.closing = true;
  if (rq_.sensitivity) {
    out_.parameters = rq_.parameters ? *rq_.parameters : read_parameters(out_.files);
    if (out_.parameters.sets.empty()) {
      ++out_.errors;
      say("    ..... SENSITIVITY IS ENABLED BUT THERE ARE NO SENSITIVITY PARAMETERS");
      say(kWithErrors);
      commit_plot_files();
      return std::move(out_);
    }
  }
  plan_.push_back({});
  if (rq_.sensitivity) {
    const std::vector<SensitivitySet>& sets = out_.parameters.sets;
    for (std::size_t k = 0; k < sets.size(); ++k) {
      for (int j = 1; j <= sets[k].runs(); ++j)
        plan_.push_back({static_cast<int>(k) + 1, j, sets[k].code_index, sets[k].values[static_cast<std::size_t>(j - 1)], {}});
    }
  }
  // The report is replaced only when a run is made, and only once it is complete.
  if (rq_.write.report) {
    // A name taken by a directory would only fail at the end, after every run.
    std::error_code ec;
    if (!std::filesystem::is_directory(out_.files.outfile, ec)) {
      report_open_ = report_.create(folder_, "." + out_.files.namepart + ".out.", "");
    }
    if (report_open_) stream_.open_stream(report_.file());
    if (!report_open_) {
      cannot_write(out_.files.outfile);
      say(kWithErrors);
      commit_plot_files();
      return std::move(out_);
    }
  }
  bool ok = run_all();
  write_trace();
  if (ok && rq_.sensitivity) ok = write_table();
  if (ok) ok = write_csv();
  if (ok && report_open_ && !commit_report()) {
    cannot_write(out_.files.outfile);
    ok = false;
  }
  say(ok ? kNormally : kWithErrors);
  // A run that ended with errors: the report with its message reaches its name only now, and a
  // failure must still be told.
  if (report_open_ && !commit_report()) cannot_write(out_.files.outfile);
  commit_plot_files();
  out_.normal = ok;
  return std::move(out_);
}

}  // namespace

ExecutionRequest request_for(const Preferences& p, const FileNames& names) {
  ExecutionRequest rq;
  rq.deck_path = names.datafile;
  rq.switches = run_switches(p);
  rq.summary = p.rptcflag;
  rq.graphics = p.grafflag;
  rq.overlay = p.overflag;
  rq.sensitivity = p.sensflag;
  rq.write.plot_files = p.plotflag;
  return rq;
}

SensitivitySets read_parameters(const FileNames& names) {
  SensitivitySets p;
  records::TextFile file;
  if (file.open(names.senfile)) read_for_execution(p, file);
  return p;
}

ExecutionResult execute(const ExecutionRequest& request) {
  Execution x(request);
  return x.run();
}

}  // namespace halveron::engine
