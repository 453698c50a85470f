#pragma once
// The objects the extension module shares between its parts.

#include <pybind11/pybind11.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/check/analysis_gate.h"
#include "engine/deck/deck_cards.h"
#include "engine/run/model_run.h"

namespace halveron::python {

namespace py = pybind11;

// What a batch keeps of each run's result: everything, or its outcome (ok, errors, messages,
// the DO minimum) with the plot records and the report asked for. The rest is freed as each
// run ends, so neither memory nor a transfer to another process pays for it.
struct Keep {
  bool all = true;
  bool report = false;
  std::array<bool, engine::kRecords + 1> records{};  // [0]: the distances, with any record
};
// (all, report, [record numbers]) as the Python layer resolves keep=...
Keep keep_of(const py::handle& spec);
// Frees what `keep` does not keep of `result`.
void trim(engine::RunResult& result, const Keep& keep);

// One run's result as the engine gave it; Python reads its parts on demand. A result that
// came from another process keeps its records in the array they arrived in (`records`),
// not copied again into the engine's profiles.
struct RunRecord {
  RunRecord(std::shared_ptr<const engine::RunResult> r, bool report, py::object kept_records = py::none(),
            Keep kept = {})
      : result(std::move(r)), has_report(report), records(std::move(kept_records)), keep(kept) {}
  std::shared_ptr<const engine::RunResult> result;
  bool has_report = false;
  py::object records = py::none();  // float32 (41, points), read-only; none: in `result`
  Keep keep;
};

class DeckHandle {
 public:
  explicit DeckHandle(engine::Deck deck) : deck_(std::move(deck)) {}
  // The file's text; not a regular file or not a deck: halveron.Error with the program's message.
  static DeckHandle read(const std::string& path);
  static DeckHandle from_text(const py::handle& text, const std::string& path);
  const engine::Deck& deck() const { return deck_; }
  RunRecord run(const py::handle& parameters, bool report, const py::dict& settings) const;

  // The cards, classified when first asked for; after editing them, edited() makes their
  // text the deck that runs read.
  engine::DeckCards& cards() {
    if (!cards_) cards_ = engine::DeckCards::parse(deck_.text());
    return *cards_;
  }
  void edited() { deck_ = engine::Deck::from_text(cards_->text(), deck_.path()); }

  // The checker's gate on the deck and its measured data; `fresh` false when the deck and that
  // file are as they were at the last check, whose result is then given again.
  const engine::InputCheck& input_check(bool& fresh);

 private:
  engine::Deck deck_;
  std::optional<engine::DeckCards> cards_;
  struct Checked {
    std::string text;                   // the deck's text as checked
    std::string measured;               // the measured-data file it names
    std::string stamp;                  // that file's size and time, "" when absent
    engine::InputCheck check;
  };
  std::optional<Checked> checked_;
};

// The checker's findings as tuples (file, line, column, severity, message, card).
py::list finding_tuples(const std::vector<engine::Finding>& findings);

// {code: value} as the engine's changes, the codes as given (a network's CODE@REACH too).
std::vector<engine::ParameterChange> unchecked_changes_of(const py::handle& parameters);

// Raises ValueError for a change beyond its code's bound, halveron.Error for any other fault.
void check_changes_or_raise(const std::vector<engine::ParameterChange>& changes);
// The report settings (summary, stamp, switches) into a run's options.
void apply_run_settings(engine::RunOptions& options, const py::dict& settings);

// Runs `work` on a thread of its own while this thread waits without the interpreter lock,
// looking for Ctrl-C ten times a second; an interrupt cancels the runs not yet started.
template <typename Work>
inline void run_interruptibly(Work work, std::atomic<bool>& cancel) {
  std::future<void> done = std::async(std::launch::async, work);
  for (;;) {
    {
      py::gil_scoped_release unlocked;
      if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) break;
    }
    if (PyErr_CheckSignals() != 0) {
      cancel = true;
      {
        py::gil_scoped_release unlocked;
        done.wait();
      }
      throw py::error_already_set();  // takes the pending exception: needs the lock
    }
  }
  done.get();
}

void bind_runs(py::module_& m);
void bind_networks(py::module_& m);
void bind_sensitivity(py::module_& m);
void bind_analyses(py::module_& m);
void bind_cards(py::class_<DeckHandle>& deck);
void bind_results(py::module_& m);
void bind_tables(py::module_& m);
void bind_measured_data(py::module_& m);
void bind_records(py::module_& m);

}  // namespace halveron::python
