// Host events and answers on their way to the pages: events are queued per
// window and delivered in one script call per main-loop wake-up; both go
// straight to the inbox of the page's own world, so they keep their order.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"
#include "shell/event_batch.h"
#include "shell/window_list.h"

namespace tvk {

class EventDelivery {
public:
  explicit EventDelivery(WindowList& windows) : windows_(windows) {}

  // Any thread. Events reach each page in the order they were emitted.
  void emit(const std::string& event, const Json& payload, const std::optional<std::string>& target);

  // UI thread.
  void queue(const std::string& event, const Json& payload, const std::optional<std::string>& target);
  // Moves what other threads emitted to the windows.
  void take_incoming();
  // Sends what the window has queued now.
  void flush(Window& window);
  // Sends an answer (the JSON text of the whole message) after the events
  // emitted before it.
  void answer(Window& window, const std::string& message);
  // Called on the UI thread as the main loop starts.
  void mark_ui_thread() { ui_thread_ = std::this_thread::get_id(); }

private:
  void queue_batch(EventBatch&& events, const std::optional<std::string>& target);
  void emit_from_any_thread(const std::string& event, const Json& payload,
                            const std::optional<std::string>& target);

  WindowList& windows_;

  // Events emitted on other threads are written into batches on those
  // threads and move to the windows in one main-loop job, however many
  // arrive meanwhile: the UI thread copies text instead of handling each
  // event of a fast stream. A new batch starts where the target changes.
  struct IncomingBatch {
    std::optional<std::string> target;
    EventBatch events;
  };
  std::mutex incoming_lock_;
  std::vector<IncomingBatch> incoming_;
  bool incoming_scheduled_ = false;
  std::atomic<std::thread::id> ui_thread_;
};

}  // namespace tvk
