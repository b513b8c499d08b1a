// The menu and tray services. Menus are kept as a model the page edits by
// id; GTK widgets are made from it when a menu is shown.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/call.h"
#include "core/glib_ptr.h"
#include "core/result.h"

namespace tvk {

struct MenuEntry {
  std::string kind;   // "menu", "submenu", "item", "check", "separator", "icon", "predefined"
  std::string id;     // the page's own id, sent back when the entry is chosen
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::string accelerator;
  std::vector<std::uint32_t> children;
};

class MenuModel {
public:
  // `on_chosen` gets the page id of an entry the user chose.
  explicit MenuModel(std::function<void(const std::string&)> on_chosen) : on_chosen_(std::move(on_chosen)) {}

  Result<Json> operation(std::string_view op, const Json& args, GtkWindow* window);
  const MenuEntry* entry(std::uint32_t rid) const;
  GtkWidget* build(std::uint32_t rid);  // a GtkMenu for a menu or submenu

private:
  std::uint32_t add(MenuEntry entry);
  Result<MenuEntry*> find(const Json& args, const char* key = "rid");

  std::function<void(const std::string&)> on_chosen_;
  std::vector<SignalConnection> item_handlers_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, MenuEntry> entries_;
};

// The tray icon: one per id, shown through GtkStatusIcon.
class TrayIcons {
public:
  TrayIcons(MenuModel& menus, std::function<void(const Json&)> on_event);
  ~TrayIcons();
  Result<Json> operation(std::string_view op, const Json& args);

private:
  struct Tray;
  void clicked(const std::string& id);
  MenuModel& menus_;
  std::function<void(const Json&)> on_event_;
  std::map<std::string, std::unique_ptr<Tray>> trays_;
};

}  // namespace tvk
