// Owning pointers for GLib/GObject values, so nothing leaks on early return.
#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace tvk {

struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
struct GErrorFree {
  void operator()(GError* e) const { if (e) g_error_free(e); }
};
struct GBytesUnref {
  void operator()(GBytes* b) const { if (b) g_bytes_unref(b); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Takes a new reference; use when the pointer was borrowed.
template <typename T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Connects a C++ callable to a GObject signal. The callable lives as long as
// the connection: it is freed when the instance goes or the handler is
// disconnected through the returned id.
template <typename R, typename... Args>
gulong connect_signal(gpointer instance, const char* signal,
                      std::type_identity_t<std::function<R(Args...)>> fn) {
  using Fn = std::function<R(Args...)>;
  auto* boxed = new Fn(std::move(fn));
  return g_signal_connect_data(
      instance, signal, G_CALLBACK(+[](Args... args, gpointer data) -> R {
        return (*static_cast<Fn*>(data))(args...);
      }),
      boxed, +[](gpointer data, GClosure*) { delete static_cast<Fn*>(data); }, GConnectFlags{});
}

}  // namespace tvk
