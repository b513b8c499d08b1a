/*
 * Queues jobs under a mutex for one thread, which swaps out the whole queue and runs that batch
 * unlocked, so a job may itself post more.
 */
#include "sql/serial_worker.h"

#include <utility>

namespace tvk {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
  {
    // Without the mutex the flag could be set between the thread's test and its sleep, and the
    // wake-up would be lost.
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
  {
    std::lock_guard guard(lock_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialWorker::run() {
  for (;;) {
    std::deque<std::function<void()>> batch;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing left
      batch.swap(jobs_);
    }
    for (auto& job : batch) job();
  }
}

}  // namespace tvk
