/*
 * Takes a page's service call, checks that its window may make it, splits the name into service
 * and operation, and passes both with the arguments to the matching handler. Most handlers answer
 * before they return, but dialogs and SQL take the reply over. Menu clicks and tray events go the
 * other way, into the same event queue that pages emit to. start_sql has to succeed before the
 * first SQL call, since sql_ is empty until then.
 */
#include "shell/shell_services.h"

#include <fmt/format.h>

#include "commands/json_reader.h"
#include "shell/capabilities.h"
#include "shell/dialogs.h"
#include "shell/open_link.h"
#include "shell/path_ops.h"
#include "shell/service_args.h"
#include "shell/window_ops.h"

namespace tvk {

namespace {

// Turns a service's result into exactly one answer, with the error's message as the rejection
// text.
void resolve(Result<Json> result, Reply& reply) {
  if (result) {
    reply.resolve(std::move(*result));
  } else {
    reply.reject(result.error().message());
  }
}

std::string webkit_version_string() {
  return fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                     webkit_get_micro_version());
}

}  // namespace

// The config, window list and event delivery are held by reference and must outlive this object.
// The menu and tray callbacks capture `this`, so it must also stay at one address. trays_ is built
// on menus_, which relies on menus_ being declared first in the class.
ShellServices::ShellServices(const AppConfig& config, WindowList& windows, EventDelivery& events,
                             std::function<void(int code)> on_exit)
    : config_(config),
      windows_(windows),
      events_(events),
      on_exit_(std::move(on_exit)),
      menus_([this](const std::string& id) { events_.queue("menu-event", Json(id), std::nullopt); }),
      trays_(menus_, [this](const Json& e) { events_.queue("tray-event", e, std::nullopt); }) {}

// sql_ is replaced only once the service has started; on failure it stays as it was and the caller
// gets the reason.
Result<void> ShellServices::start_sql(const std::string& config_dir) {
  // The lookups below use the non-const operator[], which inserts missing keys, so they work on a
  // copy and not on the shared config.
  Json services = config_.services;  // a missing entry reads as empty
  std::vector<std::string> preload;
  for (const auto& name : services["sql"]["preload"]) preload.push_back(name.get<std::string>());
  auto sql = SqlService::start(config_dir, preload);
  if (!sql) return Error::format("the SQL service cannot start: {}", sql.error().message());
  sql_ = std::move(*sql);
  return {};
}

// The grant check comes before the name is split or any argument is read, so a refused call has no
// effect beyond its rejection. The name must start with "plugin:", because that many characters
// are cut off without a check.
void ShellServices::handle(Window& window, Call& call) {
  if (!is_granted(call.name, window.label, true)) return call.reply.reject(not_allowed_text(call.name));
  const Json empty = Json::object();
  // A payload that is not a JSON object is read as an empty one, so handlers can look up members
  // without testing its type. `args` refers into the call or to the local `empty`, so work that
  // outlasts this method needs its own copies.
  const Json& args = std::holds_alternative<Json>(call.payload) && std::get<Json>(call.payload).is_object()
                         ? std::get<Json>(call.payload)
                         : empty;
  std::string_view name = call.name;
  name.remove_prefix(std::string_view("plugin:").size());
  // "plugin:event|listen" splits into "event" and "listen". Without a bar, find gives npos, and
  // npos + 1 wraps to 0, so service and operation are both the whole remaining name.
  auto bar = name.find('|');
  std::string_view service = name.substr(0, bar);
  std::string_view op = name.substr(bar + 1);

  if (service == "event") return event_service(op, args, call.reply);
  if (service == "app") return app_service(op, call.reply);
  if (service == "window" || service == "webview") return window_service(window, op, args, call.reply);
  if (service == "dialog") return run_dialog(window.gtk, op, args, std::move(call.reply));
  if (service == "shell") return shell_open(args, call.reply);
  if (service == "process") return exit_process(args, call.reply);
  // The reply is moved, not lent, because the statement finishes after this method has returned.
  if (service == "sql") return sql_service(op, args, std::move(call.reply));
  if (service == "menu") return resolve(menus_.operation(op, args, window.gtk), call.reply);
  if (service == "tray") return resolve(trays_.operation(op, args), call.reply);
  if (service == "image") return resolve(image_operation(resources_, op, args), call.reply);
  if (service == "resources") return call.reply.resolve(resources_.close(args.value("rid", 0u)));
  if (service == "path") return resolve(path_operation(AppFolders{config_.identifier}, op, args), call.reply);
  call.reply.reject(fmt::format("{} is not available in this build yet", call.name));
}

// Listening only hands out a number and no listener is recorded here, which is why "unlisten" has
// nothing to undo. Any other operation is an emit and needs a non-empty event name.
void ShellServices::event_service(std::string_view op, const Json& args, Reply& reply) {
  if (op == "listen") return reply.resolve(next_listener_id_++);
  if (op == "unlisten") return reply.resolve(nullptr);
  std::string event = text_arg(args, "event");
  if (event.empty()) return reply.reject("missing event name");
  std::optional<std::string> target;
  // Only "emit_to" sets a target. If its target member is missing, the target is an empty string,
  // which differs from the nullopt of a plain emit.
  if (op == "emit_to") target = text_arg(args, "target");
  events_.queue(event, args.value("payload", Json(nullptr)), target);
  reply.resolve(nullptr);
}

void ShellServices::app_service(std::string_view op, Reply& reply) {
  if (op == "name") return reply.resolve(config_.product_name);
  if (op == "version") return reply.resolve(config_.version);
  if (op == "identifier") return reply.resolve(config_.identifier);
  if (op == "bundle_type") return reply.resolve(nullptr);
  if (op == "shell_version") return reply.resolve(webkit_version_string());
  // Draws from the same counter as "listen", so the two kinds of listener never share a number.
  if (op == "register_listener") return reply.resolve(next_listener_id_++);
  reply.resolve(nullptr);  // remove_listener
}

// The list and create operations come first because they need no existing target. The rest act on
// the window named by `label`, or on the caller's own window when the label is missing or empty.
void ShellServices::window_service(Window& caller, std::string_view op, const Json& args, Reply& reply) {
  if (op == "get_all_windows" || op == "get_all_webviews") {
    Json labels = Json::array();
    for (auto& w : windows_.all()) labels.push_back(w->label);
    return reply.resolve(std::move(labels));
  }
  if (op == "create" || op == "create_webview_window") {
    std::string label = text_arg(args, "label");
    // The label is the key for every later lookup, so it must be present and not yet taken.
    if (label.empty() || windows_.find(label)) {
      return reply.reject(fmt::format("a window labelled {} already exists", label));
    }
    WindowConfig wc{.label = label,
                    .url = text_arg(args, "url").empty() ? "/" : text_arg(args, "url"),
                    .title = text_arg(args, "title").empty() ? config_.product_name : text_arg(args, "title"),
                    .width = args.value("width", 800),
                    .height = args.value("height", 600)};
    // WindowList::open appends the url directly to the page origin. Without the leading slash
    // "settings" would run into the host name; with it the page loads "/settings" on our origin.
    if (!wc.url.starts_with("/")) wc.url = "/" + wc.url;
    windows_.open(wc);
    return reply.resolve(nullptr);
  }
  std::string label = text_arg(args, "label");
  Window* target = label.empty() ? &caller : windows_.find(label);
  if (!target) return reply.reject(fmt::format("window not found: {}", label));
  if (op == "toggle_devtools") {
    webkit_web_inspector_show(webkit_web_view_get_inspector(target->view));
    return reply.resolve(nullptr);
  }
  // The web view's position and size are answered as the window's inner ones, so window_operation
  // needs no names of its own for them.
  std::string_view window_op = op == "webview_position" ? "inner_position"
                               : op == "webview_size"   ? "inner_size"
                                                        : op;
  resolve(window_operation(target->gtk, window_op, args), reply);
}

void ShellServices::shell_open(const Json& args, Reply& reply) {
  std::string address = text_arg(args, "path");
  auto launched = open_with_default_handler(address);
  if (launched) {
    reply.resolve(nullptr);
  } else {
    reply.reject(launched.error().message());
  }
}

// Statements run on the database's own worker; the answer finds its way
// back to the calling page by itself.
void ShellServices::sql_service(std::string_view op, const Json& args, Reply reply) {
  // The callback can be copied on its way to the worker; through the shared pointer each copy
  // answers the same reply, which stays alive until the last copy is gone.
  auto shared = std::make_shared<Reply>(std::move(reply));
  auto done = [shared](Result<Json> result) {
    if (result) {
      shared->resolve(std::move(*result));
    } else {
      shared->reject(result.error().message());
    }
  };
  std::string db = text_arg(args, "db");
  // Taken out of `args` as an own value, since the statement can run after the call's payload is
  // gone.
  Json values = args.value("values", Json::array());
  if (op == "load") return sql_->load(db, done);
  if (op == "execute" || op == "select") {
    // A statement that is not text is refused, never run as an empty one.
    auto query = args.find("query");
    auto sql = query == args.end() ? Result<std::string>(json_reader::missing_field("query"))
                                   : json_reader::read_string(*query);
    if (!sql) return done(Error::format("invalid args `query` for command `{}`: {}", op, sql.error().message()));
    if (op == "execute") return sql_->execute(db, std::move(*sql), std::move(values), done);
    return sql_->select(db, std::move(*sql), std::move(values), done);
  }
  sql_->close(db, done);
}

void ShellServices::exit_process(const Json& args, Reply& reply) {
  auto code = args.find("code");
  // A missing, fractional or non-numeric code counts as 0.
  int exit_code = code != args.end() && code->is_number_integer() ? code->get<int>() : 0;
  // The answer goes out first, because on_exit_ ends the event loop.
  reply.resolve(nullptr);
  on_exit_(exit_code);
}

}  // namespace tvk
