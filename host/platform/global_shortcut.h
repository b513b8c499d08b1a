// A system-wide keyboard shortcut on X11: a passive key grab on the root
// window, taken for every combination of the lock keys, so Caps Lock or
// Num Lock being on does not hide the shortcut.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tvk::platform {

// "Alt+L": modifier names (Alt, Ctrl, Control, Shift, Super) and one key,
// joined by "+", case-insensitive.
struct Accelerator {
  bool alt = false, ctrl = false, shift = false, super = false;
  unsigned keyval = 0;  // a GDK key value (lower case for letters)
};
Result<Accelerator> parse_accelerator(std::string_view text);

enum class ShortcutState { pressed, released };

struct ShortcutEvent {
  ShortcutState state;
  std::uint32_t time;  // the X server's timestamp of the key event
};

// Turns the key events of a held shortcut into one press and one release.
// The X server repeats a held key either as presses alone (detectable
// auto-repeat) or as release+press pairs with one timestamp; neither is a
// new press.
class KeyRepeatFilter {
public:
  std::optional<ShortcutState> press(std::uint32_t time);
  std::optional<ShortcutState> release(std::uint32_t time);

private:
  bool held_ = false;
  std::optional<std::uint32_t> last_release_;
};

class GlobalShortcut {
public:
  using Handler = std::function<void(const ShortcutEvent&)>;

  // Fails when the text does not parse, the session is not X11, or the X
  // server refuses the grab (another client holds the combination).
  static Result<std::unique_ptr<GlobalShortcut>> register_shortcut(std::string_view accelerator, Handler handler);
  ~GlobalShortcut();
  GlobalShortcut(const GlobalShortcut&) = delete;
  GlobalShortcut& operator=(const GlobalShortcut&) = delete;

  struct Impl;

private:
  explicit GlobalShortcut(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tvk::platform
