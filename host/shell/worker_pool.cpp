/*
 * A set of threads takes tasks from one shared queue, first in, first out, and runs them with
 * lock_ released.
 */
#include "shell/worker_pool.h"

#include <cstdio>
#include <exception>

namespace tvk {

WorkerPool::WorkerPool(unsigned threads, unsigned max_threads) : max_threads_(max_threads) {
  std::lock_guard lock(lock_);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(lock_);
    tasks_.push_back(std::move(task));
    // A notified thread counts as idle until it wakes, so idle_ is compared with the queue's
    // length and not with zero: with 1 idle thread and 2 queued tasks, a thread is added.
    if (idle_ < tasks_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { run(); });
  }
  wake_.notify_one();
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(lock_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      // Tasks left at shutdown still run: a thread returns only once stopping_ is set and the
      // queue is empty.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& e) {
      // A task answers its own call; a throw past it must not end the process.
      std::fprintf(stderr, "task failed: %s\n", e.what());
    }
  }
}

}  // namespace tvk
