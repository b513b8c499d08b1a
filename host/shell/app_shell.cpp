/*
 * Ties one GtkApplication to its windows, event delivery, services and message router.
 * Shell::create sets these up and registers the application, which settles whether this process is
 * the first host or a remote one. A remote shell stops there, and its run only passes the
 * arguments on. In the first host, run starts the main loop, and the first activation opens the
 * configured windows and then calls on_ready. Page messages go from a window to the router, and
 * events go out through EventDelivery; Impl holds the state they all share.
 */
#include "shell/app_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/glib_ptr.h"
#include "shell/event_delivery.h"
#include "shell/instance_handover.h"
#include "shell/message_router.h"
#include "shell/page_server.h"
#include "shell/quick_chat_window.h"
#include "shell/shell_services.h"
#include "shell/window_list.h"
#ifdef TVK_TEST_HOOKS
#include "shell/automation.h"
#endif

namespace tvk {

// The members refer to one another, so their order matters: events is given windows, services is
// given both, and router is given services and events. The callbacks capture this, so an Impl must
// stay at its address; moving its unique_ptr leaves it there.
struct Shell::Impl {
  Impl(AppConfig c, CommandHandler commands, ShellOptions o)
      : config(std::move(c)), options(std::move(o)), router(std::move(commands), services, events) {}

  ~Impl() {
    // Handlers first: none may run into a shell half taken apart.
    hand_over_handler.disconnect();
    activate_handler.disconnect();
    windows.disconnect();
    // Null when gtk_application_new failed or when run() gave the pointer up after a hand-over.
    if (app) g_object_unref(app);
  }

  AppConfig config;
  ShellOptions options;
  GtkApplication* app = nullptr;
  GObjectPtr<WebKitWebContext> context;
  WindowList windows{[this](const std::shared_ptr<Window>& window, JSCValue* value,
                            WebKitScriptMessageReply* reply) { router.on_message(window, value, reply); },
                     [this](const std::shared_ptr<Window>& window, std::vector<std::string> paths, double x,
                            double y) {
                       events.queue("file-drop", Json{{"paths", paths}, {"position", {{"x", x}, {"y", y}}}},
                                    window->label);
                     }};
  EventDelivery events{windows};
  ShellServices services{config, windows, events, [this](int code) { quit(code); }};
  MessageRouter router;
  std::function<void()> on_ready;
  bool started = false;
  bool remote = false;  // another host of this user runs; hand over and end
  int exit_code = 0;
  bool exit_requested = false;
  SignalConnection hand_over_handler;
  SignalConnection activate_handler;

  void quit(int code) {
    // g_application_run returns a status of its own, so the code is kept here and run() prefers
    // it: quit(3) makes run() answer 3.
    exit_code = code;
    exit_requested = true;
    g_application_quit(G_APPLICATION(app));
  }

  // A later launch handed over: bring main forward, then let the host look
  // at the arguments (a deep link goes to the page).
  void on_second_instance(const std::vector<std::string>& args) {
    windows.raise_main();
    if (options.on_second_instance) options.on_second_instance(args);
  }

  void activate() {
    if (started) {
      // A later activation (another launch handing over) brings main forward.
      if (Window* main = windows.find("main")) gtk_window_present(main->gtk);
      return;
    }
    // Set before the windows open, so an activation that comes in meanwhile looks for main instead
    // of opening them twice.
    started = true;
    for (const auto& wc : config.windows) windows.open(wc);
    if (on_ready) on_ready();
  }
};

// The router gets its event sink here because the Shell it points to exists only now.
Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->router.set_event_sink(this); }

Shell::~Shell() = default;

Result<std::unique_ptr<Shell>> Shell::create(AppConfig config, CommandHandler commands,
                                             ShellOptions options) {
  auto impl = std::make_unique<Impl>(std::move(config), std::move(commands), std::move(options));

  impl->app = gtk_application_new(impl->config.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  if (!impl->app) return Error::format("invalid application identifier {}", impl->config.identifier);

  Impl* raw = impl.get();
  impl->hand_over_handler =
      accept_hand_over(impl->app, [raw](const std::vector<std::string>& args) { raw->on_second_instance(args); });
  GError* raw_error = nullptr;
  // Registered here rather than left to g_application_run, because GLib can tell whether the
  // application is remote only once it is registered.
  if (!g_application_register(G_APPLICATION(impl->app), nullptr, &raw_error)) {
    GErrorPtr error(raw_error);
    return Error::format("cannot register the application: {}", error ? error->message : "unknown error");
  }
  // A remote shell gets no web context, attached windows or SQL service; run() then does nothing
  // but hand over.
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
  serve_page_scheme(context, impl->config);
  impl->windows.attach(impl->app, context, impl->options.automation);

  if (auto sql = impl->services.start_sql(impl->options.config_dir); !sql) return sql.take_error();

#ifdef TVK_TEST_HOOKS
  if (impl->options.automation) {
    enable_automation(context, impl->config.product_name, impl->config.version,
                      [raw] { return raw->windows.main_view(); });
  }
#endif

  return std::unique_ptr<Shell>(new Shell(std::move(impl)));
}

int Shell::run(const std::vector<std::string>& args, std::function<void()> on_ready) {
  Impl* impl = impl_.get();
  if (impl->remote) {
    hand_over(impl->app, args);
    // The process ends now; finalizing a registered application that never
    // ran only earns a warning on standard error.
    impl->app = nullptr;
    return 0;
  }
  impl->on_ready = std::move(on_ready);
  // Connected once on_ready is stored, since g_application_run emits the signal whose handler
  // calls it.
  impl->activate_handler =
      connect_signal<void, GApplication*>(impl->app, "activate", [impl](GApplication*) { impl->activate(); });
  // The shell takes no options of its own; the host reads its arguments itself.
  char program[] = "vanto-desktop-command";
  char* own_argv[] = {program, nullptr};
  impl->events.mark_ui_thread();
  int status = g_application_run(G_APPLICATION(impl->app), 1, own_argv);
  return impl->exit_requested ? impl->exit_code : status;
}

// The tvk:: prefix is needed: inside the member the plain name would find the member itself, which
// hides the free function.
void Shell::toggle_quick_chat(std::uint32_t user_time) { tvk::toggle_quick_chat(impl_->windows, user_time); }

void Shell::emit(const std::string& event, Json payload, const std::optional<std::string>& target) {
  impl_->events.emit(event, payload, target);
}

}  // namespace tvk
