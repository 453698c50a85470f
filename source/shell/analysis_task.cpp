/*
 * Runs one piece of work at a time on a fresh QThread; the worker writes its counts into atomics,
 * and the timer passes them on as signals. The thread pointer doubles as the running mark, set by
 * start and cleared by on_finished.
 */
#include "shell/analysis_task.h"

namespace halveron::shell {

AnalysisTask::AnalysisTask(QObject* parent) : QObject(parent) {
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, [this] { emit progressed(done_, total_); });
}

AnalysisTask::~AnalysisTask() {
  if (thread_ == nullptr) return;
  cancel_ = true;
  thread_->wait();
  delete thread_;
}

bool AnalysisTask::start(std::function<void(const engine::Progress&)> work) {
  if (thread_ != nullptr) return false;
  cancel_ = false;
  done_ = 0;
  total_ = 0;
  thread_ = QThread::create([this, work = std::move(work)] {
    engine::Progress progress;
    progress.cancel = &cancel_;
    progress.on_progress = [this](std::size_t done, std::size_t total) {
      done_ = done;
      total_ = total;
    };
    work(progress);
  });
  // Queued: the worker's end is taken up in this object's thread.
  connect(thread_, &QThread::finished, this, &AnalysisTask::on_finished, Qt::QueuedConnection);
  timer_.start();
  thread_->start();
  return true;
}

void AnalysisTask::on_finished() {
  timer_.stop();
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
  // Sent once more because the last counts may have come after the last timer tick. thread_ is
  // already null, so a slot may start new work.
  emit progressed(done_, total_);
  emit finished();
}

}  // namespace halveron::shell
