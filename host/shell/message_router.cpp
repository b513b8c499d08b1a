#include "shell/message_router.h"

#include <fmt/format.h>

#include "core/glib_ptr.h"
#include "shell/page_message.h"
#include "shell/page_view.h"
#include "shell/ui_queue.h"

namespace tvk {

// One page call waiting for its answer; the references are dropped on the UI
// thread only. A call that names an id is answered through the page's inbox;
// one without (or one not read far enough) through its own script reply.
struct MessageRouter::PendingAnswer {
  PendingAnswer(std::weak_ptr<Window> w, Json answer_to) : window(std::move(w)), id(std::move(answer_to)) {}
  ~PendingAnswer() {
    if (reply) webkit_script_message_reply_unref(reply);
  }
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;

  std::weak_ptr<Window> window;
  Json id;
  WebKitScriptMessageReply* reply = nullptr;  // a boxed type, not a GObject
  GObjectPtr<JSCContext> js;
};

namespace {

void return_text(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text) {
  GObjectPtr<JSCValue> result(jsc_value_new_string(js, text.c_str()));
  webkit_script_message_reply_return_value(reply, result.get());
}

}  // namespace

void MessageRouter::answer(PendingAnswer& pending, bool ok, const Json& value) {
  auto window = pending.window.lock();
  if (!pending.reply) {
    if (!window) return;
    Json message{{"kind", "answer"}, {"id", pending.id}, {"ok", ok}, {"value", value}};
    return events_.answer(*window, message.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  // Events emitted before the answer reach the page before it.
  events_.take_incoming();
  if (window) events_.flush(*window);
  std::string text = Json{{"ok", ok}, {"value", value}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  return_text(pending.reply, pending.js.get(), text);
}

Reply MessageRouter::make_reply(std::shared_ptr<PendingAnswer> pending) {
  return Reply([this, pending = std::move(pending)](bool ok, Json value) mutable {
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
  Json answer_to;
  auto read = read_page_message(text ? text.get() : "", call, &answer_to);
  auto pending = std::make_shared<PendingAnswer>(window, answer_to);
  JSCContext* js = jsc_value_get_context(value);
  if (answer_to.is_null()) {
    pending->reply = webkit_script_message_reply_ref(reply);
    pending->js = retain(js);
  } else {
    // The answer goes to the inbox; the script reply only ends the call.
    return_text(reply, js, "");
  }
  call.reply = make_reply(std::move(pending));
  if (!read) return call.reply.reject(read.error().message());
  call.caller = Caller{window->label, sink_};

  if (call.name.starts_with("plugin:")) return services_.handle(*window, call);
  std::string name = call.name;
  if (!commands_(call)) call.reply.reject(fmt::format("Command {} not found", name));
}

}  // namespace tvk
