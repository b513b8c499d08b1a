/*
 * Passes a later launch's arguments to the running host through a GTK application action.
 * hand_over packs them into a variant and activates the action; the handler from accept_hand_over
 * unpacks them and calls on_args.
 */
#include "shell/instance_handover.h"

namespace tvk {

namespace {

// Both sides use this name, and the "(ass)" type must match too: a list of arguments, then the
// working directory.
constexpr const char* kAction = "second-instance";

}  // namespace

SignalConnection accept_hand_over(GtkApplication* app,
                                  std::function<void(const std::vector<std::string>&)> on_args) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new(kAction, G_VARIANT_TYPE("(ass)")));
  auto connection = connect_signal<void, GSimpleAction*, GVariant*>(
      action.get(), "activate", [on_args = std::move(on_args)](GSimpleAction*, GVariant* parameter) {
        GVariantIter* list = nullptr;
        const char* cwd = nullptr;
        g_variant_get(parameter, "(as&s)", &list, &cwd);
        std::vector<std::string> args;
        // "&s" borrows each string from the parameter; emplace_back makes the copy that outlives
        // it.
        const char* arg = nullptr;
        while (g_variant_iter_next(list, "&s", &arg)) args.emplace_back(arg);
        g_variant_iter_free(list);
        on_args(args);
      });
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
  return connection;
}

void hand_over(GtkApplication* app, const std::vector<std::string>& args) {
  GCharPtr cwd(g_get_current_dir());
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& arg : args) g_variant_builder_add(&list, "s", arg.c_str());
  g_action_group_activate_action(G_ACTION_GROUP(app), kAction, g_variant_new("(ass)", &list, cwd.get()));
  // Activation is only queued on the bus, so it is flushed before the process can exit and lose
  // it.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app))) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
}

}  // namespace tvk
