/*
 * Keeps menus as plain data and makes GTK widgets from them only when one pops up. MenuModel
 * stores entries by numeric id, and parents list their children by id, so edits show up the next
 * time build runs. Choosing an item reports its text id through on_chosen_. TrayIcons keeps status
 * icons by name and refers to menus by MenuModel id, looking the menu up again at each click.
 */
#include "shell/menu_ops.h"

#include <algorithm>

#include <fmt/format.h>
#include "shell/service_args.h"

namespace tvk {

namespace {

bool has_children(const MenuEntry& e) { return e.kind == "menu" || e.kind == "submenu"; }

}  // namespace

std::uint32_t MenuModel::add(MenuEntry entry) {
  std::uint32_t rid = next_++;
  entries_[rid] = std::move(entry);
  return rid;
}

const MenuEntry* MenuModel::entry(std::uint32_t rid) const {
  auto it = entries_.find(rid);
  return it == entries_.end() ? nullptr : &it->second;
}

// Ids must be unsigned JSON numbers, so -1 or "3" is reported as missing, while a well-formed id
// that no entry has gets the other error.
Result<MenuEntry*> MenuModel::find(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number_unsigned()) return Error::format("missing {}", key);
  auto found = entries_.find(it->get<std::uint32_t>());
  if (found == entries_.end()) return Error("no menu item with that id");
  return &found->second;
}

Result<Json> MenuModel::operation(std::string_view op, const Json& args, GtkWindow* window) {
  if (op == "new") {
    MenuEntry entry{.kind = text_arg(args, "kind", "menu"),
                    .id = text_arg(args, "id"),
                    .text = text_arg(args, "text"),
                    .enabled = bool_arg(args, "enabled", true),
                    .checked = bool_arg(args, "checked", false),
                    .accelerator = text_arg(args, "accelerator")};
    static constexpr std::string_view kKinds[] = {"menu", "submenu", "item", "check", "separator", "icon", "predefined"};
    // The kind is checked only here; later code compares kind strings and shows whatever it does
    // not single out as a plain labelled item.
    if (std::find(std::begin(kKinds), std::end(kKinds), entry.kind) == std::end(kKinds)) {
      return Error::format("unknown menu item kind {}", entry.kind);
    }
    return Json(add(std::move(entry)));
  }
  if (op == "create_default") {
    return Json(add(MenuEntry{.kind = "menu"}));
  }
  // Operations from here on act on an existing entry, so a bad id is reported before an unknown
  // operation name.
  TRY(MenuEntry * target, find(args));
  if (op == "append" || op == "prepend" || op == "insert") {
    if (!has_children(*target)) return Error("only a menu or submenu holds items");
    // Looked up only to prove the item exists, so that no parent lists an unknown id; the id
    // itself is what gets stored.
    TRY(MenuEntry * child, find(args, "item"));
    (void)child;
    auto item = args["item"].get<std::uint32_t>();
    size_t at = op == "append" ? target->children.size() : op == "prepend" ? 0 : args.value("position", 0u);
    // Positions past the end are clamped: with 3 children, position 9 inserts at 3, the same as
    // append.
    at = std::min(at, target->children.size());
    target->children.insert(target->children.begin() + static_cast<long>(at), item);
    return Json(nullptr);
  }
  if (op == "remove") {
    TRY(MenuEntry * child, find(args, "item"));
    (void)child;
    // Erases every occurrence, since nothing stops an item from being added to a menu twice. The
    // entry itself stays in the model and can be added again.
    std::erase(target->children, args["item"].get<std::uint32_t>());
    return Json(nullptr);
  }
  if (op == "remove_at") {
    size_t at = args.value("position", 0u);
    // A position past the end is answered with null, not an error. With children 4, 7, 9, position
    // 1 returns 7 and leaves 4, 9.
    if (at >= target->children.size()) return Json(nullptr);
    std::uint32_t removed = target->children[at];
    target->children.erase(target->children.begin() + static_cast<long>(at));
    return Json(removed);
  }
  if (op == "items") return Json(target->children);
  if (op == "get") {
    std::string id = text_arg(args, "id");
    // Searches direct children only, not submenus, and the first match wins if ids repeat.
    for (auto rid : target->children) {
      if (entries_[rid].id == id) return Json(rid);
    }
    return Json(nullptr);
  }
  if (op == "text") return Json(target->text);
  if (op == "set_text") return target->text = text_arg(args, "text"), Json(nullptr);
  if (op == "is_enabled") return Json(target->enabled);
  if (op == "set_enabled") return target->enabled = bool_arg(args, "enabled", true), Json(nullptr);
  if (op == "set_accelerator") return target->accelerator = text_arg(args, "accelerator"), Json(nullptr);
  if (op == "is_checked") return Json(target->checked);
  if (op == "set_checked") return target->checked = bool_arg(args, "checked", false), Json(nullptr);
  if (op == "set_icon") return Json(nullptr);  // GTK menus of this desktop show no item icons
  if (op == "popup") {
    if (!has_children(*target)) return Error("only a menu or submenu can pop up");
    // Built afresh for each popup, so the widgets show the model as it is now. Reading "rid"
    // directly is fine because find has already checked it.
    GtkWidget* menu = build(args["rid"].get<std::uint32_t>());
    if (window) gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window), nullptr);
    // With no event given, GTK places the menu using the event it is currently handling, if there
    // is one.
    gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
    return Json(nullptr);
  }
  // Application and window menu bars belong to other desktops; the page
  // draws its own menu bar here.
  if (op.starts_with("set_as_")) return Json(nullptr);
  return Error::format("menu operation {} is not available in this build yet", op);
}

// Calls itself for nested menus, so one call yields the whole tree of widgets below rid.
GtkWidget* MenuModel::build(std::uint32_t rid) {
  // Items of menus that are gone took their handlers along.
  std::erase_if(item_handlers_, [](const SignalConnection& c) { return !c.connected(); });
  GtkWidget* menu = gtk_menu_new();
  for (auto child_rid : entries_[rid].children) {
    const MenuEntry& child = entries_[child_rid];
    GtkWidget* item = nullptr;
    if (child.kind == "separator") {
      item = gtk_separator_menu_item_new();
    } else if (child.kind == "check") {
      item = gtk_check_menu_item_new_with_label(child.text.c_str());
      // Must come before the handler is connected: changing the active state emits "activate",
      // which would report an initially checked item as chosen.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), child.checked);
    } else {
      item = gtk_menu_item_new_with_label(child.text.c_str());
    }
    gtk_widget_set_sensitive(item, child.enabled);
    // Entries with children open a submenu and separators do nothing, so neither reports a choice.
    if (has_children(child)) {
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build(child_rid));
    } else if (child.kind != "separator") {
      // The handler keeps its own copy of the text id, so later changes to the model do not affect
      // a menu already on screen.
      item_handlers_.push_back(connect_signal<void, GtkMenuItem*>(
          item, "activate", [this, id = child.id](GtkMenuItem*) { on_chosen_(id); }));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  // GTK 3 widgets start hidden, so the items would not appear without this.
  gtk_widget_show_all(menu);
  return menu;
}

// GtkStatusIcon is the tray of GTK 3; its replacement lives outside GTK.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

struct TrayIcons::Tray {
  GtkStatusIcon* icon = nullptr;
  SignalConnection on_activate;
  // Id of the menu in MenuModel; 0 means none, as clicked tests.
  std::uint32_t menu = 0;
  bool menu_on_left_click = true;
  ~Tray() {
    // Disconnected before the reference is dropped, so the handler cannot run for a tray that is
    // going away even if something else still holds the icon.
    on_activate.disconnect();
    if (icon) g_object_unref(icon);
  }
};

TrayIcons::TrayIcons(MenuModel& menus, std::function<void(const Json&)> on_event)
    : menus_(menus), on_event_(std::move(on_event)) {}

// Defined here, where Tray is a complete type, because destroying the map's owning pointers needs
// its destructor.
TrayIcons::~TrayIcons() = default;

// The click is reported whether or not a menu follows. The tray is looked up only afterwards, so a
// callback that removes it or changes its menu is taken into account.
void TrayIcons::clicked(const std::string& id) {
  on_event_(Json{{"id", id}, {"type", "Click"}});
  auto it = trays_.find(id);
  if (it == trays_.end() || !it->second->menu || !it->second->menu_on_left_click) return;
  const MenuEntry* menu = menus_.entry(it->second->menu);
  // The id may name an entry that is missing or is not a menu, since set_menu stores it unchecked;
  // such a click only sends the event.
  if (!menu || (menu->kind != "menu" && menu->kind != "submenu")) return;
  gtk_menu_popup_at_pointer(GTK_MENU(menus_.build(it->second->menu)), nullptr);
}

Result<Json> TrayIcons::operation(std::string_view op, const Json& args) {
  std::string id = text_arg(args, "id", "main");
  if (op == "new") {
    // Replacing the entry would destroy the existing icon, so a duplicate id is refused; a caller
    // that gives no id gets "main" and can create it once.
    if (trays_.contains(id)) return Error::format("a tray icon with id {} exists", id);
    auto tray = std::make_unique<Tray>();
    tray->icon = gtk_status_icon_new_from_icon_name("application-x-executable");
    gtk_status_icon_set_tooltip_text(tray->icon, text_arg(args, "tooltip").c_str());
    tray->on_activate =
        connect_signal<void, GtkStatusIcon*>(tray->icon, "activate", [this, id](GtkStatusIcon*) { clicked(id); });
    trays_[id] = std::move(tray);
    return Json(id);
  }
  // This and the removal below come before the lookup because an unknown id is a normal answer for
  // them, null or false, and not an error.
  if (op == "get_by_id") return Json(trays_.contains(id) ? Json(id) : Json(nullptr));
  if (op == "remove_by_id") return Json(trays_.erase(id) > 0);
  auto it = trays_.find(id);
  if (it == trays_.end()) return Error::format("no tray icon with id {}", id);
  Tray& tray = *it->second;
  if (op == "set_tooltip") {
    gtk_status_icon_set_tooltip_text(tray.icon, text_arg(args, "tooltip").c_str());
  } else if (op == "set_title") {
    gtk_status_icon_set_title(tray.icon, text_arg(args, "title").c_str());
  } else if (op == "set_visible") {
    gtk_status_icon_set_visible(tray.icon, bool_arg(args, "visible", true));
  } else if (op == "set_menu") {
    // Leaving "menu" out stores 0, which detaches the current menu.
    tray.menu = args.value("menu", 0u);
  } else if (op == "set_show_menu_on_left_click") {
    tray.menu_on_left_click = bool_arg(args, "show", true);
  } else if (op == "set_icon" || op == "set_icon_as_template" || op == "set_temp_dir_path") {
    // Icons come from the icon theme here; the page's pixels are not used.
  } else {
    return Error::format("tray operation {} is not available in this build yet", op);
  }
  return Json(nullptr);
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace tvk
