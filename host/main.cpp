// The host's entry point: the start-up order and its exit codes.
#include <glib.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_layer.h"
#include "config/app_config.h"
#include "launch_state.h"
#include "net/http_client.h"
#include "platform/update_staging.h"
#include "platform/url_scheme.h"
#include "product.h"
#include "platform/tray_icon.h"
#include "shell/app_shell.h"
#include "shell/desktop_setup.h"
#include "shell/worker_pool.h"
#include "sql/serial_worker.h"
#include "small_bodies.h"

namespace tvk {
namespace {

constexpr int kExitFailure = 101;
constexpr size_t kConfigThreadStack = 8 * 1024 * 1024;

// The process's arguments as text. An argument that is not valid UTF-8 is
// skipped: it can never be a deep link.
std::vector<std::string> text_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    if (g_utf8_validate(argv[i], -1, nullptr)) args.emplace_back(argv[i]);
  }
  return args;
}

struct ConfigJob {
  std::optional<Result<AppConfig>> result;
};

// Builds the configuration on a thread with an 8 MiB stack and waits for it.
Result<AppConfig> build_config_on_thread() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigThreadStack);
  ConfigJob job;
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      +[](void* data) -> void* {
        static_cast<ConfigJob*>(data)->result.emplace(build_app_context(embedded_files()));
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", Error::os_error_text(rc).c_str());
    std::exit(kExitFailure);
  }
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

// The file commands' one worker: they run in arrival order, off the UI thread.
class FileWorker final : public TaskRunner {
public:
  void spawn(std::function<void()> task) override { worker_.post(std::move(task)); }

private:
  SerialWorker worker_;
};

std::string app_folder(const char* base) {
  return std::string(base) + "/" + product::kIdentifier;
}

int run_app(int argc, char** argv) {
  // 1. A staged newer update goes to its installer before anything else.
  update::apply_pending_update_at_start();
  // 2. A deep link that started the process waits for the page.
  auto args = text_arguments(argc, argv);
  capture_launch_deeplink(args);
  // 3. The quorlan-tvk handler, written only when its command changed.
  platform::register_url_scheme();

  // 4. Assemble: the command layer and its task runtime. Every waiting
  // request holds a socket, so the process may need more than 1,024 files.
  net::raise_open_file_limit();
  // Left to the end of the process on purpose: a body may still block (a
  // sign-in waiting for its browser, a stream), and closing the window must
  // not wait for it.
  auto* workers = new WorkerPool(4, 64);
  auto* file_worker = new FileWorker();
  // The tray icon and Alt+L, made by the setup step, live to the end too.
  auto* desktop = new DesktopIntegration();
  CommandBodies bodies = make_command_bodies();
  platform::install_tray_bodies(bodies, desktop->trays);
  CommandLayer commands(*workers, std::move(bodies), file_worker);

  // 5. Configuration, on its own thread.
  auto config = build_config_on_thread();
  if (!config) {
    std::fprintf(stderr, "error while creating the application context: %s\n",
                 config.error().message().c_str());
    return kExitFailure;
  }

  // 6. Build the application. Every window (and the tray) shows the icon the
  // package installs into the icon theme.
  gtk_window_set_default_icon_name(product::kPackageName);
  ShellOptions options;
  options.data_dir = app_folder(g_get_user_data_dir());
  options.cache_dir = app_folder(g_get_user_cache_dir());
  options.config_dir = app_folder(g_get_user_config_dir());
#ifdef TVK_TEST_HOOKS
  // WebKitWebDriver starts us with its inspector address in the environment.
  options.automation = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  for (const auto& a : args) options.automation |= a == "--automation";
#endif
  Shell* running = nullptr;
  options.on_second_instance = [&running](const std::vector<std::string>& later) {
    for (const auto& arg : later) {
      if (!arg.starts_with(kDeepLinkPrefix)) continue;
      if (running) running->emit("deeplink-received", Json(arg));
      return;
    }
  };
  auto shell = Shell::create(std::move(*config), [&commands](Call& call) { return commands.invoke_handler(call); },
                             options);
  if (!shell) {
    std::fprintf(stderr, "error while building the application: %s\n", shell.error().message().c_str());
    return kExitFailure;
  }

  // 7. The event loop: windows first, then the setup step (tray and Alt+L
  // come with their own work), then the page's commands.
  running = shell->get();
  // A failed setup step is reported and the app goes on without what failed:
  // another program holding Alt+L is an ordinary condition.
  int code = running->run(args, [running, desktop] {
    if (auto setup = setup_app(*running, *desktop); !setup) {
      std::fprintf(stderr, "Failed to setup app: %s\n", setup.error().message().c_str());
    }
  });
  // The shell goes first: the SQL service finishes the statements already
  // queued before its database closes.
  shell->reset();
  return code;
}

}  // namespace
}  // namespace tvk

int main(int argc, char** argv) {
  // On GPU-less machines WebKit's DMA-BUF renderer costs start-up time and
  // memory for nothing; keep the user's choice if they made one.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  int code = tvk::run_app(argc, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  // Workers still blocked in a body are not waited for.
  _exit(code);
}
