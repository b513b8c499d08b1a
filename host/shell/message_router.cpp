#include "shell/message_router.h"

#include <fmt/format.h>

#include "core/glib_ptr.h"
#include "shell/page_message.h"
#include "shell/page_view.h"
#include "shell/ui_queue.h"

namespace tvk {

// One page call waiting for its answer; the references are dropped on the UI
// thread only.
struct MessageRouter::PendingAnswer {
  PendingAnswer(WebKitScriptMessageReply* r, JSCContext* context, std::weak_ptr<Window> w)
      : reply(webkit_script_message_reply_ref(r)), js(retain(context)), window(std::move(w)) {}
  ~PendingAnswer() { webkit_script_message_reply_unref(reply); }
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;

  WebKitScriptMessageReply* reply;  // a boxed type, not a GObject
  GObjectPtr<JSCContext> js;
  std::weak_ptr<Window> window;
};

void MessageRouter::answer(PendingAnswer& pending, bool ok, const Json& value) {
  // Events emitted before the answer reach the page before it.
  events_.take_incoming();
  if (auto window = pending.window.lock()) events_.flush(*window);
  std::string text = Json{{"ok", ok}, {"value", value}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  GObjectPtr<JSCValue> result(jsc_value_new_string(pending.js.get(), text.c_str()));
  webkit_script_message_reply_return_value(pending.reply, result.get());
}

Reply MessageRouter::make_reply(const std::shared_ptr<Window>& window, WebKitScriptMessageReply* reply,
                                JSCContext* js) {
  auto pending = std::make_shared<PendingAnswer>(reply, js, window);
  return Reply([this, pending](bool ok, Json value) mutable {
    auto job = [this, p = std::move(pending), ok, v = std::move(value)] { answer(*p, ok, v); };
    if (on_ui_thread()) {
      job();
    } else {
      post_to_ui(std::move(job));
    }
  });
}

void MessageRouter::on_message(const std::shared_ptr<Window>& window, JSCValue* value,
                               WebKitScriptMessageReply* reply) {
  // Only the top document of our own origin may call; a window that has
  // somehow left it gets nothing.
  const char* uri = webkit_web_view_get_uri(window->view);
  if (!uri || !is_own_origin(uri)) return;

  GCharPtr text(jsc_value_to_string(value));
  Call call;
  call.reply = make_reply(window, reply, jsc_value_get_context(value));
  if (auto read = read_page_message(text ? text.get() : "", call); !read) {
    return call.reply.reject(read.error().message());
  }
  call.caller = Caller{window->label, sink_};

  if (call.name.starts_with("plugin:")) return services_.handle(*window, call);
  std::string name = call.name;
  if (!commands_(call)) call.reply.reject(fmt::format("Command {} not found", name));
}

}  // namespace tvk
