// Calls from the pages: read, checked against the caller's origin, and sent
// to the shell's own services or to the host's commands. Every call gets one
// answer, on the UI thread, after the events emitted before it and by the
// same way to the page.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "shell/app_shell.h"
#include "shell/event_delivery.h"
#include "shell/shell_services.h"
#include "shell/shell_window.h"

namespace tvk {

class MessageRouter {
public:
  MessageRouter(CommandHandler commands, ShellServices& services, EventDelivery& events)
      : commands_(std::move(commands)), services_(services), events_(events) {}

  // Named as the caller's event sink in every command call.
  void set_event_sink(EventSink* sink) { sink_ = sink; }

  void on_message(const std::shared_ptr<Window>& window, JSCValue* value, WebKitScriptMessageReply* reply);

private:
  struct PendingAnswer;
  Reply make_reply(std::shared_ptr<PendingAnswer> pending);
  void answer(PendingAnswer& pending, bool ok, const Json& value);

  CommandHandler commands_;
  ShellServices& services_;
  EventDelivery& events_;
  EventSink* sink_ = nullptr;
};

}  // namespace tvk
