#include "shell/app_shell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "config/asset_server.h"
#include "shell/bridge_script.h"
#include "shell/capabilities.h"
#include "shell/dialogs.h"
#include "shell/event_batch.h"
#include "shell/script_args.h"
#include "shell/image_ops.h"
#include "shell/menu_ops.h"
#include "shell/open_link.h"
#include "shell/page_view.h"
#include "shell/path_ops.h"
#include "shell/service_args.h"
#include "shell/window_ops.h"
#include "sql/sql_service.h"
#include "shell/glib_ptr.h"
#include "shell/ui_queue.h"
#include "shell/window_frame.h"
#ifdef TVK_TEST_HOOKS
#include "shell/automation.h"
#endif

namespace tvk {

namespace {

constexpr const char* kScheme = "app";
struct Window {
  std::string label;
  GtkWindow* gtk = nullptr;   // owned by the application
  WebKitWebView* view = nullptr;
  EventBatch events;
  bool flush_scheduled = false;
};

// One page call waiting for its answer; the references are dropped on the UI
// thread only.
struct PendingAnswer {
  PendingAnswer(WebKitScriptMessageReply* r, JSCContext* context, std::weak_ptr<Window> w)
      : reply(webkit_script_message_reply_ref(r)), js(retain(context)), window(std::move(w)) {}
  ~PendingAnswer() { webkit_script_message_reply_unref(reply); }
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;

  WebKitScriptMessageReply* reply;  // a boxed type, not a GObject
  GObjectPtr<JSCContext> js;
  std::weak_ptr<Window> window;
};

}  // namespace

struct Shell::Impl {
  AppConfig config;
  CommandHandler commands;
  ShellOptions options;
  GtkApplication* app = nullptr;
  GObjectPtr<WebKitWebContext> context;
  std::vector<std::shared_ptr<Window>> windows;
  std::function<void()> on_ready;
  bool started = false;
  std::atomic<uint64_t> next_listener_id{1};

  ~Impl() {
    if (app) g_object_unref(app);
  }

  // -- serving the page -------------------------------------------------------

  void serve(WebKitURISchemeRequest* request) {
    auto served = serve_asset(config.assets, webkit_uri_scheme_request_get_path(request));
    if (!served) {
      GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                          served.error().message().c_str()));
      webkit_uri_scheme_request_finish_error(request, error.get());
      return;
    }
    auto* bytes_copy = new std::string(std::move(served->bytes));
    GBytesPtr bytes(g_bytes_new_with_free_func(bytes_copy->data(), bytes_copy->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); },
                                               bytes_copy));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    std::string type = served->content_type;
    if (type.starts_with("text/") || type == "application/json") type += "; charset=utf-8";
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (served->is_html) {
      soup_message_headers_append(headers, "Content-Security-Policy",
                                  config.content_security_policy.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  // -- events -----------------------------------------------------------------

  // A batch past this size goes at once, so the page can start on it while
  // the rest of a fast stream is still being queued.
  static constexpr std::size_t kEagerFlushBytes = 256 * 1024;
  static constexpr const char* kDeliverCall = "__tvkDeliver(JSON.parse(events), lines)";

  void queue_event(const std::string& event, const Json& payload,
                   const std::optional<std::string>& target) {
    EventBatch one;
    one.add(event, payload);
    queue_events(std::move(one), target);
  }

  void queue_events(EventBatch&& events, const std::optional<std::string>& target) {
    std::size_t left = 0;
    for (auto& window : windows) left += !target || window->label == *target;
    for (auto& window : windows) {
      if (target && window->label != *target) continue;
      // The last window takes the batch itself: one window is the usual case.
      if (--left == 0) window->events.append(std::move(events));
      else window->events.append(events);
      if (window->events.size_bytes() >= kEagerFlushBytes) {
        flush_events(*window);
      } else if (!window->flush_scheduled) {
        window->flush_scheduled = true;
        std::weak_ptr<Window> weak = window;
        post_to_ui([this, weak] {
          if (auto w = weak.lock()) flush_events(*w);
        });
      }
    }
  }

  // One script call carries every event queued since the last one. The batch
  // goes as arguments rather than inside the script's source: the page's
  // process then copies texts instead of parsing megabytes of code.
  void flush_events(Window& window) {
    window.flush_scheduled = false;
    if (window.events.empty()) return;
    auto batch = window.events.take();
    // WebKit reads the arguments during the call and takes no reference, so
    // we hold the only one (a floating one would never be freed).
    GVariantPtr args = text_arguments({{"events", batch.events}, {"lines", batch.lines}});
    webkit_web_view_call_async_javascript_function(window.view, kDeliverCall, -1, args.get(), kBridgeWorld,
                                                   nullptr, nullptr, nullptr, nullptr);
  }

  // Events emitted on other threads are written into batches on those
  // threads and move to the windows in one main-loop job, however many
  // arrive meanwhile: the UI thread copies text instead of handling each
  // event of a fast stream. A new batch starts where the target changes.
  struct IncomingBatch {
    std::optional<std::string> target;
    EventBatch events;
  };
  std::mutex incoming_lock;
  std::vector<IncomingBatch> incoming;
  bool incoming_scheduled = false;
  std::atomic<std::thread::id> ui_thread;  // set as the main loop starts

  void emit_from_any_thread(const std::string& event, const Json& payload,
                            const std::optional<std::string>& target) {
    auto encoded = EventBatch::encode(event, payload);
    std::lock_guard lock(incoming_lock);
    if (incoming.empty() || incoming.back().target != target) incoming.push_back({target, {}});
    incoming.back().events.add(encoded);
    if (incoming_scheduled) return;
    incoming_scheduled = true;
    post_to_ui([this] { take_incoming(); });
  }

  void take_incoming() {
    std::vector<IncomingBatch> batches;
    {
      std::lock_guard lock(incoming_lock);
      batches.swap(incoming);
      incoming_scheduled = false;
    }
    for (auto& b : batches) queue_events(std::move(b.events), b.target);
  }

  // -- calls from the page ----------------------------------------------------

  void answer(PendingAnswer& pending, bool ok, const Json& value) {
    // Events emitted before the answer reach the page before it.
    take_incoming();
    if (auto window = pending.window.lock()) flush_events(*window);
    std::string text = Json{{"ok", ok}, {"value", value}}.dump(-1, ' ', false,
                                                              Json::error_handler_t::replace);
    GObjectPtr<JSCValue> result(jsc_value_new_string(pending.js.get(), text.c_str()));
    webkit_script_message_reply_return_value(pending.reply, result.get());
  }

  Reply make_reply(const std::shared_ptr<Window>& window, WebKitScriptMessageReply* reply,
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

  void on_message(const std::shared_ptr<Window>& window, JSCValue* value,
                  WebKitScriptMessageReply* reply) {
    // Only the top document of our own origin may call; a window that has
    // somehow left it gets nothing.
    const char* uri = webkit_web_view_get_uri(window->view);
    if (!uri || !is_own_origin(uri)) return;

    GCharPtr text(jsc_value_to_string(value));
    Json message = Json::parse(text ? text.get() : "", nullptr, false);
    Call call;
    call.reply = make_reply(window, reply, jsc_value_get_context(value));
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
      call.reply.reject("malformed call");
      return;
    }
    call.name = message["cmd"].get<std::string>();
    call.caller = Caller{window->label, this_sink};
    if (auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_array()) {
      Bytes raw;
      raw.reserve(bytes->size());
      for (const auto& b : *bytes) {
        // Our own bridge script sends 0–255 only; anything else is not a call.
        if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
          return call.reply.reject("malformed call");
        }
        raw.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
      }
      call.payload = std::move(raw);
    } else if (auto payload = message.find("payload"); payload != message.end()) {
      call.payload = std::move(*payload);
    } else {
      call.payload = Json::object();
    }

    if (call.name.starts_with("plugin:")) {
      handle_plugin(*window, call);
      return;
    }
    std::string name = call.name;
    if (!commands(call)) call.reply.reject(fmt::format("Command {} not found", name));
  }

  // The shell's own services, behind the capability check.
  void handle_plugin(Window& window, Call& call) {
    if (!is_granted(call.name, window.label, true)) return call.reply.reject(not_allowed_text(call.name));
    const Json empty = Json::object();
    const Json& args = std::holds_alternative<Json>(call.payload) && std::get<Json>(call.payload).is_object()
                           ? std::get<Json>(call.payload)
                           : empty;
    std::string_view name = call.name;
    name.remove_prefix(std::string_view("plugin:").size());
    auto bar = name.find('|');
    std::string_view service = name.substr(0, bar);
    std::string_view op = name.substr(bar + 1);

    if (service == "event") return event_service(op, args, call.reply);
    if (service == "app") return app_service(op, call.reply);
    if (service == "window" || service == "webview") return window_service(window, op, args, call.reply);
    if (service == "dialog") return run_dialog(window.gtk, op, args, std::move(call.reply));
    if (service == "shell") return shell_open(args, call.reply);
    if (service == "process") return exit_process(args, call.reply);
    if (service == "sql") return sql_service(op, args, std::move(call.reply));
    if (service == "menu") return resolve(menus.operation(op, args, window.gtk), call.reply);
    if (service == "tray") return resolve(trays.operation(op, args), call.reply);
    if (service == "image") return resolve(image_operation(resources, op, args), call.reply);
    if (service == "resources") return call.reply.resolve(resources.close(args.value("rid", 0u)));
    if (service == "path") return resolve(path_operation(AppFolders{config.identifier}, op, args), call.reply);
    call.reply.reject(fmt::format("{} is not available in this build yet", call.name));
  }

  static void resolve(Result<Json> result, Reply& reply) {
    if (result) {
      reply.resolve(std::move(*result));
    } else {
      reply.reject(result.error().message());
    }
  }

  void event_service(std::string_view op, const Json& args, Reply& reply) {
    if (op == "listen") return reply.resolve(next_listener_id++);
    if (op == "unlisten") return reply.resolve(nullptr);
    std::string event = text_arg(args, "event");
    if (event.empty()) return reply.reject("missing event name");
    std::optional<std::string> target;
    if (op == "emit_to") target = text_arg(args, "target");
    queue_event(event, args.value("payload", Json(nullptr)), target);
    reply.resolve(nullptr);
  }

  void app_service(std::string_view op, Reply& reply) {
    if (op == "name") return reply.resolve(config.product_name);
    if (op == "version") return reply.resolve(config.version);
    if (op == "identifier") return reply.resolve(config.identifier);
    if (op == "bundle_type") return reply.resolve(nullptr);
    if (op == "shell_version") return reply.resolve(webkit_version_string());
    if (op == "register_listener") return reply.resolve(next_listener_id++);
    reply.resolve(nullptr);  // remove_listener
  }

  static std::string webkit_version_string() {
    return fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                       webkit_get_micro_version());
  }

  void window_service(Window& caller, std::string_view op, const Json& args, Reply& reply) {
    if (op == "get_all_windows" || op == "get_all_webviews") {
      Json labels = Json::array();
      for (auto& w : windows) labels.push_back(w->label);
      return reply.resolve(std::move(labels));
    }
    if (op == "create" || op == "create_webview_window") {
      std::string label = text_arg(args, "label");
      if (label.empty() || find_window(label)) return reply.reject(fmt::format("a window labelled {} already exists", label));
      WindowConfig wc{.label = label,
                      .url = text_arg(args, "url").empty() ? "/" : text_arg(args, "url"),
                      .title = text_arg(args, "title").empty() ? config.product_name : text_arg(args, "title"),
                      .width = args.value("width", 800),
                      .height = args.value("height", 600)};
      if (!wc.url.starts_with("/")) wc.url = "/" + wc.url;
      make_window(wc);
      return reply.resolve(nullptr);
    }
    std::string label = text_arg(args, "label");
    Window* target = label.empty() ? &caller : find_window(label);
    if (!target) return reply.reject(fmt::format("window not found: {}", label));
    if (op == "toggle_devtools") {
      webkit_web_inspector_show(webkit_web_view_get_inspector(target->view));
      return reply.resolve(nullptr);
    }
    std::string_view window_op = op == "webview_position" ? "inner_position" : op == "webview_size" ? "inner_size" : op;
    resolve(window_operation(target->gtk, window_op, args), reply);
  }

  Window* find_window(std::string_view label) {
    for (auto& w : windows) {
      if (w->label == label) return w.get();
    }
    return nullptr;
  }

  void shell_open(const Json& args, Reply& reply) {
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
  void sql_service(std::string_view op, const Json& args, Reply reply) {
    auto shared = std::make_shared<Reply>(std::move(reply));
    auto done = [shared](Result<Json> result) {
      if (result) {
        shared->resolve(std::move(*result));
      } else {
        shared->reject(result.error().message());
      }
    };
    std::string db = text_arg(args, "db");
    Json values = args.value("values", Json::array());
    if (op == "load") return sql->load(db, done);
    if (op == "execute") return sql->execute(db, text_arg(args, "query"), std::move(values), done);
    if (op == "select") return sql->select(db, text_arg(args, "query"), std::move(values), done);
    sql->close(db, done);
  }

  void exit_process(const Json& args, Reply& reply) {
    auto code = args.find("code");
    exit_code = code != args.end() && code->is_number_integer() ? code->get<int>() : 0;
    exit_requested = true;
    reply.resolve(nullptr);
    g_application_quit(G_APPLICATION(app));
  }

  ResourceTable resources;
  MenuModel menus{[this](const std::string& id) { queue_event("menu-event", Json(id), std::nullopt); }};
  TrayIcons trays{menus, [this](const Json& e) { queue_event("tray-event", e, std::nullopt); }};
  std::unique_ptr<SqlService> sql;
  bool remote = false;  // another host of this user runs; hand over and end
  int exit_code = 0;
  bool exit_requested = false;
  EventSink* this_sink = nullptr;

  // -- windows ----------------------------------------------------------------

  WebKitWebView* make_view(const std::shared_ptr<Window>& window) {
    std::weak_ptr<Window> weak = window;
    return make_page_view(context.get(), window->label, options.automation,
                          [this, weak](JSCValue* value, WebKitScriptMessageReply* reply) {
                            if (auto w = weak.lock()) on_message(w, value, reply);
                          });
  }

  void make_window(const WindowConfig& wc) {
    auto window = std::make_shared<Window>();
    window->label = wc.label;
    window->view = make_view(window);
    GtkWidget* gtk_window = gtk_application_window_new(app);
    window->gtk = GTK_WINDOW(gtk_window);
    gtk_window_set_title(window->gtk, wc.title.c_str());
    gtk_window_set_default_size(window->gtk, wc.width, wc.height);
    if (wc.center) gtk_window_set_position(window->gtk, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(window->gtk, wc.decorations);
    gtk_window_set_resizable(window->gtk, wc.resizable);
    if (wc.min_width > 0 || wc.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = wc.min_width;
      hints.min_height = wc.min_height;
      gtk_window_set_geometry_hints(window->gtk, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    GtkWidget* content = GTK_WIDGET(window->view);
    if (!wc.decorations && wc.resizable) content = wrap_with_resize_grips(window->gtk, content);
    gtk_container_add(GTK_CONTAINER(gtk_window), content);
    if (wc.maximized) gtk_window_maximize(window->gtk);

    std::weak_ptr<Window> weak = window;
    connect_signal<void, GtkWidget*>(gtk_window, "destroy",
                                                                [this, weak](GtkWidget*) {
                                                                  auto w = weak.lock();
                                                                  std::erase(windows, w);
                                                                });
    windows.push_back(window);

    std::string path = wc.url == "/index.html" ? "/" : wc.url;
    webkit_web_view_load_uri(window->view, (std::string(kPageOrigin) + path).c_str());
    gtk_widget_show_all(gtk_window);
  }

  WebKitWebView* main_view() {
    for (auto& w : windows) {
      if (w->label == "main") return w->view;
    }
    return nullptr;
  }

  // A later launch handed over: bring main forward, then let the host look
  // at the arguments (a deep link goes to the page).
  void on_second_instance(GVariant* parameter) {
    GVariantIter* list = nullptr;
    const char* cwd = nullptr;
    g_variant_get(parameter, "(as&s)", &list, &cwd);
    std::vector<std::string> args;
    const char* arg = nullptr;
    while (g_variant_iter_next(list, "&s", &arg)) args.emplace_back(arg);
    g_variant_iter_free(list);
    if (Window* main = find_window("main")) {
      gtk_widget_show(GTK_WIDGET(main->gtk));
      gtk_window_deiconify(main->gtk);
      gtk_window_present(main->gtk);
    }
    if (options.on_second_instance) options.on_second_instance(args);
  }

  void activate() {
    if (started) {
      // A later activation (another launch handing over) brings main forward.
      for (auto& w : windows) {
        if (w->label == "main") gtk_window_present(w->gtk);
      }
      return;
    }
    started = true;
    for (const auto& wc : config.windows) make_window(wc);
    if (on_ready) on_ready();
  }
};

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->this_sink = this; }

Shell::~Shell() = default;

Result<std::unique_ptr<Shell>> Shell::create(AppConfig config, CommandHandler commands,
                                             ShellOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->config = std::move(config);
  impl->commands = std::move(commands);
  impl->options = std::move(options);

  impl->app = gtk_application_new(impl->config.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  if (!impl->app) return Error::format("invalid application identifier {}", impl->config.identifier);

  // One running host per user: the session bus is the user's, so a later
  // launch can only reach a host of the same user. It hands its arguments
  // over whole, as a list, and ends.
  GSimpleAction* hand_over = g_simple_action_new("second-instance", G_VARIANT_TYPE("(ass)"));
  g_signal_connect(hand_over, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer self) {
                     static_cast<Impl*>(self)->on_second_instance(parameter);
                   }),
                   impl.get());
  g_action_map_add_action(G_ACTION_MAP(impl->app), G_ACTION(hand_over));
  g_object_unref(hand_over);
  GError* raw_error = nullptr;
  if (!g_application_register(G_APPLICATION(impl->app), nullptr, &raw_error)) {
    GErrorPtr error(raw_error);
    return Error::format("cannot register the application: {}", error ? error->message : "unknown error");
  }
  if (g_application_get_is_remote(G_APPLICATION(impl->app))) {
    impl->remote = true;
    return std::unique_ptr<Shell>(new Shell(std::move(impl)));
  }

  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", impl->options.data_dir.c_str(), "base-cache-directory",
      impl->options.cache_dir.c_str(), nullptr));
  impl->context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  WebKitWebContext* context = impl->context.get();
  // One page, no browsing: the smallest cache model fits.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Without "secure" the page lacks crypto.subtle and crypto.randomUUID.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(
      context, kScheme,
      +[](WebKitURISchemeRequest* request, gpointer self) { static_cast<Impl*>(self)->serve(request); },
      impl.get(), nullptr);

  std::vector<std::string> preload;
  for (const auto& name : impl->config.services["sql"]["preload"]) preload.push_back(name.get<std::string>());
  auto sql = SqlService::start(impl->options.config_dir, preload);
  if (!sql) return Error::format("the SQL service cannot start: {}", sql.error().message());
  impl->sql = std::move(*sql);

#ifdef TVK_TEST_HOOKS
  if (impl->options.automation) {
    Impl* raw = impl.get();
    enable_automation(context, impl->config.product_name, impl->config.version,
                      [raw] { return raw->main_view(); });
  }
#endif

  return std::unique_ptr<Shell>(new Shell(std::move(impl)));
}

int Shell::run(const std::vector<std::string>& args, std::function<void()> on_ready) {
  Impl* impl = impl_.get();
  if (impl->remote) {
    GCharPtr cwd(g_get_current_dir());
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& arg : args) g_variant_builder_add(&list, "s", arg.c_str());
    g_action_group_activate_action(G_ACTION_GROUP(impl->app), "second-instance",
                                   g_variant_new("(ass)", &list, cwd.get()));
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(impl->app))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    // The process ends now; finalizing a registered application that never
    // ran only earns a warning on standard error.
    impl->app = nullptr;
    return 0;
  }
  impl->on_ready = std::move(on_ready);
  g_signal_connect(impl->app, "activate",
                   G_CALLBACK(+[](GApplication*, gpointer self) { static_cast<Impl*>(self)->activate(); }),
                   impl);
  // The shell takes no options of its own; the host reads its arguments itself.
  char program[] = "vanto-desktop-command";
  char* own_argv[] = {program, nullptr};
  impl->ui_thread = std::this_thread::get_id();
  int status = g_application_run(G_APPLICATION(impl->app), 1, own_argv);
  return impl->exit_requested ? impl->exit_code : status;
}

void Shell::emit(const std::string& event, Json payload, const std::optional<std::string>& target) {
  // A thread id, not on_ui_thread(): that takes the main context's lock,
  // which a fast stream would then contend for with the UI thread per event.
  if (std::this_thread::get_id() == impl_->ui_thread.load(std::memory_order_relaxed)) {
    impl_->take_incoming();  // keep the order with events of other threads
    impl_->queue_event(event, payload, target);
    return;
  }
  impl_->emit_from_any_thread(event, payload, target);
}


}  // namespace tvk
