#pragma once
// An analysis on a worker thread of its own: the engine's progress hook counts into atomics
// that a timer of the user-interface thread shows, and Cancel sets the engine's cancel flag,
// so its runs not yet started are not made.

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <string>

#include "engine/run/model_run.h"

namespace halveron::shell {

class AnalysisTask : public QObject {
  Q_OBJECT
 public:
  explicit AnalysisTask(QObject* parent = nullptr);
  ~AnalysisTask() override;  // cancels a run still going and waits for it

  // Runs `work` on the worker thread; false when one is running already.
  bool start(std::function<void(const engine::Progress&)> work);
  void cancel() { cancel_ = true; }
  bool running() const { return thread_ != nullptr; }
  bool cancelled() const { return cancel_; }
  std::size_t done() const { return done_; }
  std::size_t total() const { return total_; }
  double elapsed_seconds() const { return clock_.isValid() ? clock_.elapsed() / 1000.0 : 0.0; }

 signals:
  void progressed(std::size_t done, std::size_t total);  // at most every 50 ms
  void finished();                                        // in the user-interface thread

 private:
  void on_finished();

  std::atomic<bool> cancel_{false};
  std::atomic<std::size_t> done_{0}, total_{0};
  QThread* thread_ = nullptr;
  QTimer timer_;
  QElapsedTimer clock_;
};

// The progress line of a run: the runs made, of how many (`total` 0: not known; `at_most`: the
// total is a budget the run may stop short of), and the time left estimated from the pace so far.
// Before the first run has ended it says only that the runs are starting.
std::string progress_text(std::size_t done, std::size_t total, double elapsed_seconds, bool at_most = false);

// A duration as "45 s", "3 min 20 s" or "2 h 05 min".
std::string duration_text(double seconds);

}  // namespace halveron::shell
