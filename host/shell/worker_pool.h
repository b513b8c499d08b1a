// The task runtime of the asynchronous commands. Bodies block (a sign-in
// waits up to minutes, a stream runs as long as the answer), so the pool grows
// when every thread is busy, up to a cap, and calls never wait on each other.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/call.h"

namespace tvk {

class WorkerPool final : public TaskRunner {
public:
  WorkerPool(unsigned threads, unsigned max_threads);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> task) override;

private:
  void run();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  unsigned idle_ = 0;
  unsigned max_threads_;
  std::vector<std::thread> threads_;
};

}  // namespace tvk
