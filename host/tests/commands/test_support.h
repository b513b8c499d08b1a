// Helpers shared by the command-layer tests: a probe on a call's answer
// channel, and task runners that run tasks inline or hold them in a queue.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/call.h"

namespace tvk::testing {

// Records what reached an answer channel, and how often.
class Probe {
public:
  Reply reply() {
    return Reply([state = state_](bool ok, Json value) {
      ++state->count;
      state->ok = ok;
      state->value = std::move(value);
    });
  }
  int count() const { return state_->count; }
  bool answered() const { return state_->count > 0; }
  bool ok() const { return state_->ok; }
  const Json& value() const { return state_->value; }
  // The error text, or "<resolved: …>" so a mix-up shows in the failure.
  std::string error() const {
    if (state_->ok) return "<resolved: " + state_->value.dump() + ">";
    return state_->value.is_string() ? state_->value.get<std::string>() : state_->value.dump();
  }

private:
  struct State {
    int count = 0;
    bool ok = false;
    Json value;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

inline Call make_call(std::string name, Payload payload, Probe& probe,
                      Caller caller = Caller{"main", nullptr}) {
  return Call{std::move(name), std::move(payload), std::move(caller), probe.reply()};
}

class InlineRunner : public TaskRunner {
public:
  void spawn(std::function<void()> task) override { task(); }
};

// Holds tasks until the test runs them, so a test can look at the world
// between the spawn and the task.
class QueueRunner : public TaskRunner {
public:
  void spawn(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
  std::size_t pending() const { return tasks_.size(); }
  void run_all() {
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& task : tasks) task();
  }
  void run_in_reverse() {
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) (*it)();
  }
  void drop_all() { tasks_.clear(); }

private:
  std::vector<std::function<void()>> tasks_;
};

}  // namespace tvk::testing
