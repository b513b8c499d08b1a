#include "shell/event_delivery.h"

#include "core/glib_ptr.h"
#include "shell/bridge_script.h"
#include "shell/page_view.h"
#include "shell/script_args.h"
#include "shell/ui_queue.h"

namespace tvk {

namespace {

// A batch past this size goes at once, so the page can start on it while
// the rest of a fast stream is still being queued.
constexpr std::size_t kEagerFlushBytes = 256 * 1024;

// A page that is not at our origin (a window that has somehow left it) gets
// nothing. The call runs in the top frame's own world only, never in a frame.
void deliver(WebKitWebView* view, const std::string& call, GVariant* args) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !is_own_origin(uri)) return;
  webkit_web_view_call_async_javascript_function(view, call.c_str(), static_cast<gssize>(call.size()), args,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void EventDelivery::emit(const std::string& event, const Json& payload,
                         const std::optional<std::string>& target) {
  // A thread id, not on_ui_thread(): that takes the main context's lock,
  // which a fast stream would then contend for with the UI thread per event.
  if (std::this_thread::get_id() == ui_thread_.load(std::memory_order_relaxed)) {
    take_incoming();  // keep the order with events of other threads
    queue(event, payload, target);
    return;
  }
  emit_from_any_thread(event, payload, target);
}

void EventDelivery::queue(const std::string& event, const Json& payload,
                          const std::optional<std::string>& target) {
  EventBatch one;
  one.add(event, payload);
  queue_batch(std::move(one), target);
}

void EventDelivery::queue_batch(EventBatch&& events, const std::optional<std::string>& target) {
  auto& windows = windows_.all();
  std::size_t left = 0;
  for (auto& window : windows) left += !target || window->label == *target;
  for (auto& window : windows) {
    if (target && window->label != *target) continue;
    // The last window takes the batch itself: one window is the usual case.
    if (--left == 0) window->events.append(std::move(events));
    else window->events.append(events);
    if (window->events.size_bytes() >= kEagerFlushBytes) {
      flush(*window);
    } else if (!window->flush_scheduled) {
      window->flush_scheduled = true;
      std::weak_ptr<Window> weak = window;
      post_to_ui([this, weak] {
        if (auto w = weak.lock()) flush(*w);
      });
    }
  }
}

// One script call carries every event queued since the last one. The batch
// goes as arguments rather than inside the script's source: the page's
// process then copies texts instead of parsing megabytes of code.
void EventDelivery::flush(Window& window) {
  window.flush_scheduled = false;
  if (window.events.empty()) return;
  auto batch = window.events.take();
  // WebKit reads the arguments during the call and takes no reference, so
  // we hold the only one (a floating one would never be freed).
  GVariantPtr args = text_arguments({{"events", batch.events}, {"lines", batch.lines}});
  static const std::string call = inbox_events_call(page_origin());
  deliver(window.view, call, args.get());
}

void EventDelivery::answer(Window& window, const std::string& message) {
  take_incoming();
  flush(window);
  GVariantPtr args = text_arguments({{"answer", message}});
  static const std::string call = inbox_answer_call(page_origin());
  deliver(window.view, call, args.get());
}

void EventDelivery::emit_from_any_thread(const std::string& event, const Json& payload,
                                         const std::optional<std::string>& target) {
  auto encoded = EventBatch::encode(event, payload);
  std::lock_guard lock(incoming_lock_);
  if (incoming_.empty() || incoming_.back().target != target) incoming_.push_back({target, {}});
  incoming_.back().events.add(encoded);
  if (incoming_scheduled_) return;
  incoming_scheduled_ = true;
  post_to_ui([this] { take_incoming(); });
}

void EventDelivery::take_incoming() {
  std::vector<IncomingBatch> batches;
  {
    std::lock_guard lock(incoming_lock_);
    batches.swap(incoming_);
    incoming_scheduled_ = false;
  }
  for (auto& b : batches) queue_batch(std::move(b.events), b.target);
}

}  // namespace tvk
