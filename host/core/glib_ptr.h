// Owning pointers for GLib/GObject values, so nothing leaks on early return,
// and signal handlers that end with their owner.
#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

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

// A signal handler, disconnected when this goes unless released first. Holds
// the instance weakly: an instance that went first took its handlers along.
class [[nodiscard]] SignalConnection {
public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) : instance_(std::make_unique<GWeakRef>()), id_(id) {
    g_weak_ref_init(instance_.get(), instance);
  }
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  // True while the instance lives and the handler is connected.
  bool connected() const {
    if (!instance_) return false;
    gpointer object = g_weak_ref_get(instance_.get());
    if (!object) return false;
    bool on = g_signal_handler_is_connected(object, id_);
    g_object_unref(object);
    return on;
  }

  void disconnect() {
    if (!instance_) return;
    if (gpointer object = g_weak_ref_get(instance_.get())) {
      if (g_signal_handler_is_connected(object, id_)) g_signal_handler_disconnect(object, id_);
      g_object_unref(object);
    }
    forget();
  }

  // For a handler that owns all it uses: it then lives as long as the instance.
  void release() { forget(); }

private:
  void forget() {
    if (instance_) g_weak_ref_clear(instance_.get());
    instance_.reset();
    id_ = 0;
  }

  std::unique_ptr<GWeakRef> instance_;  // a GWeakRef must not move
  gulong id_ = 0;
};

enum class SignalOrder { before_default, after_default };

// Connects a C++ callable to a GObject signal. The callable lives as long as
// the connection.
template <typename R, typename... Args>
SignalConnection connect_signal(gpointer instance, const char* signal,
                                std::type_identity_t<std::function<R(Args...)>> fn,
                                SignalOrder order = SignalOrder::before_default) {
  using Fn = std::function<R(Args...)>;
  auto* boxed = new Fn(std::move(fn));
  gulong id = g_signal_connect_data(
      instance, signal, G_CALLBACK(+[](Args... args, gpointer data) -> R {
        return (*static_cast<Fn*>(data))(args...);
      }),
      boxed, +[](gpointer data, GClosure*) { delete static_cast<Fn*>(data); },
      order == SignalOrder::after_default ? G_CONNECT_AFTER : GConnectFlags{});
  return SignalConnection(instance, id);
}

}  // namespace tvk
