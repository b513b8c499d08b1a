// The application shell: one GtkApplication, its windows and web views, the
// app:// origin that serves the page, the message channel and host events.
// GTK and WebKit types stay inside this folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/call.h"
#include "config/app_config.h"
#include "core/result.h"

namespace tvk {

// Handles one call whose name the shell does not keep for itself. Returns
// false when the name is unknown, leaving the call's reply unused.
using CommandHandler = std::function<bool(Call&)>;

struct ShellOptions {
  std::string data_dir;        // persistent website data (local storage)
  std::string cache_dir;
  std::string config_dir;      // the SQL service's databases
  bool automation = false;     // test-hooks builds only: driven by WebDriver
  // A later launch's arguments, on the UI thread, after main was raised.
  std::function<void(const std::vector<std::string>& args)> on_second_instance;
};

class Shell final : public EventSink {
public:
  static Result<std::unique_ptr<Shell>> create(AppConfig config, CommandHandler commands,
                                               ShellOptions options);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs the event loop; `on_ready` runs once, on the UI thread, after the
  // configured windows are made and before the page's first command. When
  // another host of this user already runs, hands `args` to it instead and
  // answers 0. Returns the exit code.
  int run(const std::vector<std::string>& args, std::function<void()> on_ready);

  // Any thread. Events reach each page in the order they were emitted,
  // batched into one script call per main-loop wake-up.
  void emit(const std::string& event, Json payload,
            const std::optional<std::string>& target = std::nullopt) override;

  // UI thread: shows, hides or makes the quick-chat window.
  void toggle_quick_chat(std::uint32_t user_time);

  struct Impl;

private:
  explicit Shell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tvk
