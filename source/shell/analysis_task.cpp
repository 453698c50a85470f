/*
 * Runs one analysis at a time on a worker thread and words its progress. The worker only stores
 * counts in atomics; the timer and on_finished emit the signals in the owner's thread. thread_ is
 * set from start() until on_finished() has cleaned up, and that span is what running() reports.
 */
#include "shell/analysis_task.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace halveron::shell {

AnalysisTask::AnalysisTask(QObject* parent) : QObject(parent) {
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, [this] { emit progressed(done_, total_); });
}

AnalysisTask::~AnalysisTask() {
  if (thread_ == nullptr) return;
  cancel_ = true;
  // The worker uses this object's atomics, and a QThread must not be deleted while it runs.
  thread_->wait();
  delete thread_;
}

bool AnalysisTask::start(std::function<void(const engine::Progress&)> work) {
  if (thread_ != nullptr) return false;
  // Reset before the thread exists, so cancelled() tells of the last run until the next one
  // starts.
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
  clock_.start();
  timer_.start();
  thread_->start();
  return true;
}

void AnalysisTask::on_finished() {
  timer_.stop();
  // finished is emitted shortly before the thread has really ended, so wait before deleting.
  thread_->wait();
  delete thread_;
  // Cleared before the signals, so that a slot of finished() can call start() again.
  thread_ = nullptr;
  // Shows the last counts, which may have come after the timer's final tick.
  emit progressed(done_, total_);
  emit finished();
}

std::string duration_text(double seconds) {
  // Rounded before the unit is chosen: 59.6 becomes 60 and reads "1 min 0 s", not "60 s".
  const long s = std::lround(std::max(0.0, seconds));
  char text[48];
  if (s < 60) std::snprintf(text, sizeof text, "%ld s", s);
  else if (s < 3600) std::snprintf(text, sizeof text, "%ld min %ld s", s / 60, s % 60);
  else std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s % 3600 / 60);
  return text;
}

std::string progress_text(std::size_t done, std::size_t total, double elapsed_seconds, bool at_most) {
  const std::string runs = done == 1 ? " model run made" : " model runs made";
  if (done == 0) {
    if (total == 0) return "Starting the model runs...";
    return "Starting " + std::string(at_most ? "at most " : "") + std::to_string(total) + " model runs...";
  }
  if (total == 0) return std::to_string(done) + runs + " in " + duration_text(elapsed_seconds);
  // The two counts are stored separately and may be read out of step, so done is held to total.
  const std::size_t made = std::min(done, total);
  std::string text = std::to_string(made) + " of " + (at_most ? "at most " : "") + std::to_string(total) +
                     (total == 1 ? " model run made" : " model runs made");
  if (made < total && elapsed_seconds > 0) {
    // With 20 of 80 runs made in 30 s, 30 * 60 / 20 gives 90 s, shown as "1 min 30 s"; made is at
    // least 1 here.
    const double left = elapsed_seconds * static_cast<double>(total - made) / static_cast<double>(made);
    text += ", " + std::string(at_most ? "at most " : "") + "about " + duration_text(left) + " left";
  }
  return text;
}

}  // namespace halveron::shell
