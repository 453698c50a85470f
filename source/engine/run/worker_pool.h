#pragma once
// The threads that make model runs in parallel, started once and kept for the life of the
// process, each with a model state of its own, so that the many small batches of a calibration
// do not pay for starting threads and allocating states every time.

#include <functional>

namespace halveron::engine {

class Runner;

// Calls `work` on the calling thread (with `own`) and on at most `helpers` pool threads (each
// with its runner) at once, and returns when every call has returned. `work` takes its share
// of a batch and returns when none is left, so the batch completes even when no pool thread is
// free (nested or concurrent batches never wait for one another).
void run_on_pool(int helpers, Runner& own, const std::function<void(Runner&)>& work);

}  // namespace halveron::engine
