#pragma once
// An analysis on a worker thread of its own: the engine's progress hook counts into atomics
// that a timer of the user-interface thread shows, and Cancel sets the engine's cancel flag,
// so its runs not yet started are not made.

#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>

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

 signals:
  void progressed(std::size_t done, std::size_t total);  // at most every 50 ms
  void finished();                                        // in the user-interface thread

 private:
  void on_finished();

  std::atomic<bool> cancel_{false};
  std::atomic<std::size_t> done_{0}, total_{0};
  QThread* thread_ = nullptr;
  QTimer timer_;
};

}  // namespace halveron::shell
