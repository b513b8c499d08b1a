/*
 * Exercises shortcut parsing, shortcut registration without a display, the key-repeat filter and
 * the tray icon. Only the tray test needs a session bus. There TrayHost opens a second connection
 * in the same process, plays the watcher that icons register with, and reads their properties back
 * as another client would. Its callbacks arrive through the default main context, so waiting means
 * running that context; a plain blocking wait would leave both sides without an answer.
 */
#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/glib_ptr.h"
#include "platform/global_shortcut.h"
#include "platform/tray_icon.h"

namespace tvk::platform {
namespace {

TEST(Accelerator, ParsesModifiersAndKeyOrSaysWhy) {
  struct Case {
    const char* text;
    bool alt, ctrl, shift, super;
    unsigned keyval;
    const char* error;  // empty when it parses
  };
  // Letter case does not matter: "Alt+L" and "alt+l" both give GDK_KEY_l, without shift. Control
  // is taken as well as Ctrl. Rows with an error are judged by the message alone, so their flags
  // and keyval are only filler.
  const Case cases[] = {
      {"Alt+L", true, false, false, false, GDK_KEY_l, ""},
      {"alt+l", true, false, false, false, GDK_KEY_l, ""},
      {"Ctrl+Shift+F5", false, true, true, false, GDK_KEY_F5, ""},
      {"Control+Super+space", false, true, false, true, GDK_KEY_space, ""},
      {"L", false, false, false, false, GDK_KEY_l, ""},
      {"Hyper+L", false, false, false, false, 0, "the shortcut Hyper+L names an unknown modifier Hyper"},
      {"Alt+", false, false, false, false, 0, "the shortcut Alt+ names no key"},
      {"Alt+NoSuchKey", false, false, false, false, 0, "the shortcut Alt+NoSuchKey names an unknown key NoSuchKey"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_accelerator(c.text);
    if (*c.error) {
      // Stops here if the text parsed after all, because there would be no error to read.
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->alt, c.alt);
    EXPECT_EQ(parsed->ctrl, c.ctrl);
    EXPECT_EQ(parsed->shift, c.shift);
    EXPECT_EQ(parsed->super, c.super);
    EXPECT_EQ(parsed->keyval, c.keyval);
  }
}

// Without an X11 display (a Wayland session, or none) the shortcut is refused
// with a reason, and nothing else happens.
TEST(GlobalShortcut, NeedsAnX11Display) {
  ASSERT_EQ(gdk_display_get_default(), nullptr);  // this test binary never opens one
  bool called = false;
  auto made = GlobalShortcut::register_shortcut("Alt+L", [&](const ShortcutEvent&) { called = true; });
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "system-wide shortcuts need an X11 session; Alt+L is not available here");
  EXPECT_FALSE(called);
}

// 'p' press, 'r' release, with a timestamp; the result lists what is reported.
TEST(KeyRepeatFilter, AHeldKeyIsOnePressAndOneRelease) {
  struct Step {
    char kind;
    std::uint32_t time;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string reported;
  };
  // In the release+press row the press at 10 gives P and the release at 50 gives R at once, since
  // nothing yet shows that the key is still held. The press at 50 shares that timestamp and is
  // swallowed as a repeat; 80 goes the same way and 95 gives the last R, hence "PRRR". The stray
  // release is swallowed because no press came before it.
  const Case cases[] = {
      {"tap", {{'p', 10}, {'r', 20}}, "PR"},
      {"two taps", {{'p', 10}, {'r', 20}, {'p', 30}, {'r', 40}}, "PRPR"},
      {"detectable auto-repeat: presses alone", {{'p', 10}, {'p', 50}, {'p', 80}, {'r', 90}}, "PR"},
      // Without it the server sends release+press pairs sharing a timestamp.
      {"repeat as release+press pairs", {{'p', 10}, {'r', 50}, {'p', 50}, {'r', 80}, {'p', 80}, {'r', 95}}, "PRRR"},
      {"a stray release before any press", {{'r', 5}, {'p', 10}, {'r', 20}}, "PR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new filter for each case, since it remembers earlier events and would carry them over.
    KeyRepeatFilter filter;
    std::string reported;
    for (const Step& s : c.steps) {
      auto state = s.kind == 'p' ? filter.press(s.time) : filter.release(s.time);
      // An empty state means the event was swallowed and adds nothing to the list.
      if (state) reported += *state == ShortcutState::pressed ? 'P' : 'R';
    }
    EXPECT_EQ(reported, c.reported);
  }
}

// --- The tray icon on a session bus -----------------------------------------

// A second connection plays the tray host: it owns the watcher name, records
// registrations and reads the item's properties.
class TrayHost {
public:
  TrayHost() {
    GError* raw = nullptr;
    // g_bus_get_sync would hand out the connection shared by the whole process. Opening one by
    // address gives the host a connection and a unique name of its own. On failure bus_ stays
    // null, which connected() reports.
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    GErrorPtr error(raw);
    if (!address) return;
    bus_.reset(g_dbus_connection_new_for_address_sync(
        address.get(), static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
  }
  bool connected() const { return bus_ != nullptr; }

  void become_watcher() {
    // Parsed once and kept for the life of the process, because the registration below uses the
    // interface description inside it.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        R"(<node><interface name="org.kde.StatusNotifierWatcher">
             <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
           </interface></node>)",
        nullptr);
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
            GDBusMethodInvocation* invocation, gpointer data) {
          const gchar* service = nullptr;
          // The & borrows the string from params, so it is copied into registered while params is
          // still alive.
          g_variant_get(params, "(&s)", &service);
          static_cast<TrayHost*>(data)->registered.emplace_back(service);
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr, nullptr, {}};
    // The object is exported before the name is requested, so a client that sees the name appear
    // can call the method straight away.
    g_dbus_connection_register_object(bus_.get(), "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                      nullptr, nullptr);
    g_bus_own_name_on_connection(bus_.get(), "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                 nullptr, nullptr, nullptr);
  }

  // Properties.Get, waiting on the main context so the item can answer.
  GVariant* get(const std::string& service, const char* property, std::string* error_text = nullptr) {
    // Lives on this stack frame and is filled in by the callback. That works because the loop
    // below does not leave the function until done is set.
    struct Pending {
      bool done = false;
      GVariant* value = nullptr;
      std::string error;
    } pending;
    // The timeout of 5000 ms also bounds the loop below: without an answer the call finishes with
    // an error, and done is still set.
    g_dbus_connection_call(
        bus_.get(), service.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", property), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          GError* raw = nullptr;
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
          GErrorPtr error(raw);
          if (reply) {
            // Takes the inner value out of the tuple with a reference of its own, so reply can be
            // released. The caller of get must unref what it receives; null means the read failed.
            g_variant_get(reply, "(v)", &p->value);
            g_variant_unref(reply);
          } else {
            p->error = error->message;
          }
          p->done = true;
        },
        &pending);
    while (!pending.done) g_main_context_iteration(nullptr, TRUE);
    if (error_text) *error_text = pending.error;
    return pending.value;
  }

  std::string tooltip(const std::string& service) {
    GVariant* value = get(service, "ToolTip");
    if (!value) return "<none>";
    const gchar* title = nullptr;
    // The title is the third member of the tooltip structure, index 2. It is borrowed from value
    // and therefore copied before the unref.
    g_variant_get_child(value, 2, "&s", &title);
    std::string out = title;
    g_variant_unref(value);
    return out;
  }

  void spin_until(const std::function<bool()>& done) {
    // At most 500 rounds with 2 ms of sleep, so roughly a second. The iterations do not block, and
    // running out of rounds is not reported here; the caller's next check has to catch it.
    for (int i = 0; i < 500 && !done(); ++i) g_main_context_iteration(nullptr, FALSE), g_usleep(2000);
  }

  std::vector<std::string> registered;

private:
  GObjectPtr<GDBusConnection> bus_;
};

TEST(TrayIcon, CarriesItsTooltipOnTheBusAndTakesUpdates) {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  TrayHost host;
  ASSERT_TRUE(host.connected());
  host.become_watcher();

  TrayIcons icons;
  // Before the icon exists an update is success with nothing changed.
  auto before = update_tray_tooltip(icons, "x");
  ASSERT_TRUE(before);
  EXPECT_EQ(*before, Json(nullptr));

  ASSERT_TRUE(icons.add(kMainTrayId, "Vanto Desktop Command", "vanto-desktop-command",
                        "Vanto Desktop Command\nSavings: $0.00"));
  const std::string service = icons.find(kMainTrayId)->bus_name();
  // The registration is delivered through the main context, so it has to run before the list is
  // compared. Equality with a one-element list also rules out a second registration.
  host.spin_until([&] { return !host.registered.empty(); });
  EXPECT_EQ(host.registered, std::vector<std::string>{service});

  EXPECT_EQ(host.tooltip(service), "Vanto Desktop Command\nSavings: $0.00");
  for (const char* text : {"x", ""}) {
    SCOPED_TRACE(text);
    auto updated = update_tray_tooltip(icons, text);
    ASSERT_TRUE(updated);
    EXPECT_EQ(*updated, Json(nullptr));
    EXPECT_EQ(host.tooltip(service), text);
  }

  GVariant* id = host.get(service, "Id");
  ASSERT_TRUE(id);
  EXPECT_STREQ(g_variant_get_string(id, nullptr), "main-tray");
  g_variant_unref(id);
  std::string error;
  // The item offers no Menu property: the read gives null, and the error text names what was asked
  // for.
  EXPECT_EQ(host.get(service, "Menu", &error), nullptr);
  EXPECT_NE(error.find("Menu"), std::string::npos) << error;
  // The id is already in use, so a second add is refused.
  EXPECT_FALSE(icons.add(kMainTrayId, "", "", ""));
}

}  // namespace
}  // namespace tvk::platform
