// What crosses between the shell and the command layer: one call from a page,
// with its payload and its one-shot answer channel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json.h"

namespace tvk {

using Bytes = std::vector<std::uint8_t>;

// Normally the JSON argument object; the page may also send raw bytes.
using Payload = std::variant<Json, Bytes>;

// One-shot answer channel. Safe to use from any thread: the shell's sink
// takes care of getting the answer back to the right window. A reply that is
// dropped unanswered rejects, so a page promise never hangs.
class Reply {
public:
  using Sink = std::function<void(bool ok, Json value)>;

  Reply() = default;
  explicit Reply(Sink sink) : sink_(std::make_unique<Sink>(std::move(sink))) {}
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&& other) noexcept {
    if (this != &other) {
      drop();
      sink_ = std::move(other.sink_);
    }
    return *this;
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() { drop(); }

  explicit operator bool() const { return sink_ != nullptr; }

  void resolve(Json value) { send(true, std::move(value)); }
  // The error value is always a JSON string, sent unchanged.
  void reject(std::string message) { send(false, Json(std::move(message))); }

private:
  void send(bool ok, Json value) {
    if (!sink_) return;
    auto sink = std::move(sink_);
    (*sink)(ok, std::move(value));
  }
  void drop() { reject("the command ended without an answer"); }

  std::unique_ptr<Sink> sink_;
};

// Host → page events. `target` empty means every window.
class EventSink {
public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& event, Json payload,
                    const std::optional<std::string>& target = std::nullopt) = 0;
};

// Who called: the window's label, and the host services a body may reach
// (events; the tray for update_tray_tooltip is added by its owner).
struct Caller {
  std::string window_label;
  EventSink* events = nullptr;
};

struct Call {
  std::string name;
  Payload payload;
  Caller caller;
  Reply reply;
};

// Where asynchronous commands run.
class TaskRunner {
public:
  virtual ~TaskRunner() = default;
  virtual void spawn(std::function<void()> task) = 0;
};

}  // namespace tvk
