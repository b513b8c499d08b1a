/*
 * Exports an object on the session bus that answers property reads from stored strings, and
 * announces it to the tray watcher once both the item's own bus name and the watcher are there.
 * create connects, exports the object, then requests the name and starts the watch, whose
 * callbacks set flags and call register_with_watcher. They hold a raw pointer to the item, so it
 * must stay at one address for its whole life. TrayIcons owns the items by id, and the command
 * body reaches the main one through it.
 */
#include "platform/tray_icon.h"

#include <unistd.h>

#include <fmt/format.h>

#include "core/glib_ptr.h"

namespace tvk::platform {

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// No Menu property and no handling behind the activation methods: the icon
// only carries its tooltip. The methods answer so a tray host that calls
// them on a click gets no error.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed on the first call and kept for the life of the process, so later items share one
// description; index 0 is the only interface in the XML.
GDBusInterfaceInfo* item_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

// With no elements to infer it from, the element type has to be named. The result is a floating
// reference, which the enclosing variant or GDBus takes over.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

std::string error_text(GError* error) { return error && error->message ? error->message : "unknown error"; }

}  // namespace

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(std::string id, std::string title,
                                                                       std::string icon_name, std::string tooltip) {
  // Raised before use: the first item of process 4321 asks for org.kde.StatusNotifierItem-4321-1,
  // the next for one ending in -2. The counter has no lock and relies on calls coming from the UI
  // thread.
  static int serial = 0;
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem());
  item->id_ = std::move(id);
  item->title_ = std::move(title);
  item->icon_name_ = std::move(icon_name);
  item->tooltip_ = std::move(tooltip);
  item->bus_name_ = fmt::format("org.kde.StatusNotifierItem-{}-{}", getpid(), ++serial);

  GError* raw = nullptr;
  item->bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  GErrorPtr error(raw);
  // Returning here or below destroys the half-built item; the destructor skips each id that is
  // still 0.
  if (!item->bus_) return Error::format("the tray icon needs the session bus: {}", error_text(error.get()));

  // The slot for writes is null because the XML declares each property read-only. A null return
  // value for a method sends an empty reply.
  static const GDBusInterfaceVTable vtable = {
      // method_call
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
          GDBusMethodInvocation* invocation, gpointer) { g_dbus_method_invocation_return_value(invocation, nullptr); },
      // get_property
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError** out,
          gpointer data) -> GVariant* {
        GVariant* value = static_cast<StatusNotifierItem*>(data)->property(name);
        if (!value) g_set_error(out, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
        return value;
      },
      nullptr,
      {}};
  // Exported before the name is requested, so a host that sees the name finds the object already
  // there.
  item->object_id_ =
      g_dbus_connection_register_object(item->bus_, kItemPath, item_interface(), &vtable, item.get(), nullptr, &raw);
  error.reset(raw);
  if (item->object_id_ == 0) return Error::format("the tray icon cannot be exported: {}", error_text(error.get()));

  item->owner_id_ = g_bus_own_name_on_connection(
      item->bus_, item->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<StatusNotifierItem*>(data);
        self->name_owned_ = true;
        self->register_with_watcher();
      },
      +[](GDBusConnection*, const gchar*, gpointer data) { static_cast<StatusNotifierItem*>(data)->name_owned_ = false; },
      item.get(), nullptr);
  // A tray host that starts later (or restarts) gets the item too.
  item->watcher_id_ = g_bus_watch_name_on_connection(
      item->bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* self = static_cast<StatusNotifierItem*>(data);
        self->watcher_present_ = true;
        self->register_with_watcher();
      },
      +[](GDBusConnection*, const gchar*, gpointer data) {
        static_cast<StatusNotifierItem*>(data)->watcher_present_ = false;
      },
      item.get(), nullptr);
  return item;
}

// Undoes create in reverse, with the connection last because unregistering the object still needs
// it. The ids are tested since create can fail halfway.
StatusNotifierItem::~StatusNotifierItem() {
  if (watcher_id_) g_bus_unwatch_name(watcher_id_);
  if (owner_id_) g_bus_unown_name(owner_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  if (bus_) g_object_unref(bus_);
}

// Answers the properties declared in the XML. One added there needs a branch here too, or reading
// it ends in the unknown-property error.
GVariant* StatusNotifierItem::property(const char* name) const {
  std::string_view n = name;
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(id_.c_str());
  if (n == "Title") return g_variant_new_string(title_.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  if (n == "IconName") return g_variant_new_string(icon_name_.c_str());
  // The @ in the format inserts a ready-made variant, here the empty picture list. The parts are
  // icon name, pictures, title and description, so the tooltip travels as the title.
  if (n == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tooltip_.c_str(), "");
  if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (n == "IconPixmap" || n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return no_pixmaps();
  if (n == "OverlayIconName" || n == "AttentionIconName" || n == "AttentionMovieName") return g_variant_new_string("");
  return nullptr;
}

void StatusNotifierItem::register_with_watcher() {
  // The two events can come in either order, and whichever comes second gets past this test. If
  // the name is owned first, watcher_present_ is still false and nothing is sent; the watcher's
  // arrival then makes the call. A watcher that restarts clears and sets its flag, which registers
  // the item anew.
  if (!name_owned_ || !watcher_present_) return;
  // The watcher may refuse or be gone by now; the item stays exported, and a
  // watcher that appears later is told again.
  g_dbus_connection_call(bus_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

Result<void> StatusNotifierItem::set_tooltip(std::string text) {
  // Stored before the signal goes out, so a host that reads at once gets the new text. The text is
  // kept even when the signal cannot be sent.
  tooltip_ = std::move(text);
  GError* raw = nullptr;
  // Hosts read the tooltip back when they hear this.
  if (!g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, "NewToolTip", nullptr, &raw)) {
    GErrorPtr error(raw);
    return Error(error_text(error.get()));
  }
  return {};
}

Result<void> TrayIcons::add(const std::string& id, const std::string& title, const std::string& icon_name,
                            const std::string& tooltip) {
  // Tested before create, so a duplicate id requests no bus name and leaves the existing icon
  // untouched.
  if (icons_.contains(id)) return Error::format("a tray icon with id {} exists", id);
  TRY(auto item, StatusNotifierItem::create(id, title, icon_name, tooltip));
  icons_[id] = std::move(item);
  return {};
}

// The pointer is borrowed. Entries are never removed or replaced, so it lasts as long as the
// TrayIcons object.
StatusNotifierItem* TrayIcons::find(const std::string& id) {
  auto it = icons_.find(id);
  return it == icons_.end() ? nullptr : it->second.get();
}

Result<Json> update_tray_tooltip(TrayIcons& icons, const std::string& text) {
  StatusNotifierItem* item = icons.find(kMainTrayId);
  if (!item) return Json(nullptr);
  TRY_VOID(item->set_tooltip(text));
  return Json(nullptr);
}

void install_tray_bodies(CommandBodies& bodies, TrayIcons& icons) {
  // Holds icons by reference, so the TrayIcons object must outlive the installed body.
  bodies.update_tray_tooltip = [&icons](Context&, const UpdateTrayTooltipArgs& a) -> Result<Json> {
    return update_tray_tooltip(icons, a.text);
  };
}

}  // namespace tvk::platform
