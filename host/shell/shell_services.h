// The shell's own services a page reaches as "plugin:<service>|<operation>":
// events, app facts, windows, dialogs, links, exit, SQL, menus, tray, images,
// paths.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/call.h"
#include "config/app_config.h"
#include "core/result.h"
#include "shell/event_delivery.h"
#include "shell/image_ops.h"
#include "shell/menu_ops.h"
#include "shell/window_list.h"
#include "sql/sql_service.h"

namespace tvk {

class ShellServices {
public:
  // `on_exit` ends the event loop with the page's exit code.
  ShellServices(const AppConfig& config, WindowList& windows, EventDelivery& events,
                std::function<void(int code)> on_exit);

  // Starts the SQL service on the databases in `config_dir`.
  Result<void> start_sql(const std::string& config_dir);

  // A call named "plugin:…" from `window`'s page, behind the capability check.
  void handle(Window& window, Call& call);

private:
  void event_service(std::string_view op, const Json& args, Reply& reply);
  void app_service(std::string_view op, Reply& reply);
  void window_service(Window& caller, std::string_view op, const Json& args, Reply& reply);
  void shell_open(const Json& args, Reply& reply);
  void sql_service(std::string_view op, const Json& args, Reply reply);
  void exit_process(const Json& args, Reply& reply);

  const AppConfig& config_;
  WindowList& windows_;
  EventDelivery& events_;
  std::function<void(int)> on_exit_;
  std::atomic<uint64_t> next_listener_id_{1};
  ResourceTable resources_;
  MenuModel menus_;
  TrayIcons trays_;
  std::unique_ptr<SqlService> sql_;
};

}  // namespace tvk
