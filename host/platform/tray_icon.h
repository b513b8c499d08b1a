// The tray icon on Linux desktops: a StatusNotifierItem on the session bus,
// found by tray hosts through the StatusNotifierWatcher. It carries a
// tooltip and the product's icon name, and offers no menu and no actions.
#pragma once

#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>

#include "commands/bodies.h"
#include "core/result.h"

namespace tvk::platform {

class StatusNotifierItem {
public:
  // Connects to the session bus and exports the item at once; it registers
  // with a watcher whenever one is (or later becomes) present. UI thread.
  static Result<std::unique_ptr<StatusNotifierItem>> create(std::string id, std::string title,
                                                            std::string icon_name, std::string tooltip);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // The text goes to the bus unchanged; an empty text is an empty tooltip.
  Result<void> set_tooltip(std::string text);
  const std::string& tooltip() const { return tooltip_; }
  // The name the item owns on the bus ("org.kde.StatusNotifierItem-<pid>-<n>").
  const std::string& bus_name() const { return bus_name_; }

private:
  StatusNotifierItem() = default;
  GVariant* property(const char* name) const;
  void register_with_watcher();

  std::string id_;
  std::string title_;
  std::string icon_name_;
  std::string tooltip_;
  std::string bus_name_;
  GDBusConnection* bus_ = nullptr;
  guint object_id_ = 0;
  guint owner_id_ = 0;
  guint watcher_id_ = 0;
  bool name_owned_ = false;
  bool watcher_present_ = false;
};

// The tray icons by id, for as long as the process runs. UI thread only.
class TrayIcons {
public:
  Result<void> add(const std::string& id, const std::string& title, const std::string& icon_name,
                   const std::string& tooltip);
  StatusNotifierItem* find(const std::string& id);

private:
  std::map<std::string, std::unique_ptr<StatusNotifierItem>> icons_;
};

inline constexpr const char* kMainTrayId = "main-tray";

// update_tray_tooltip: a missing icon is success with nothing changed.
Result<Json> update_tray_tooltip(TrayIcons& icons, const std::string& text);

void install_tray_bodies(CommandBodies& bodies, TrayIcons& icons);

}  // namespace tvk::platform
