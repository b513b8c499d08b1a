/*
 * Registers a system-wide key combination with the X server and reports its presses and releases
 * to a handler. Registration parses the text, maps it to a keycode and modifier bits, grabs the
 * key for each lock-key combination, and then installs a GDK filter on the root window. The filter
 * picks out matching key events, passes them through KeyRepeatFilter and calls the handler from
 * GDK's event processing. Impl holds the state shared by grab, filter and teardown, and its
 * address must stay fixed while the filter is installed.
 */
#include "platform/global_shortcut.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace tvk::platform {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The modifier bit a key (Num Lock, Scroll Lock, Alt) is mapped to, or 0.
unsigned modifier_of(Display* display, KeySym keysym) {
  KeyCode code = XKeysymToKeycode(display, keysym);
  // Unused slots in the modifier map hold 0, so a key missing from the keyboard would otherwise
  // match one of them.
  if (code == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  unsigned mask = 0;
  for (int mod = 0; mod < 8 && mask == 0; ++mod) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      // The map has eight rows of `max_keypermod` keycodes, one row per modifier. With four per
      // row, a match at index 13 is in row 3 and gives 1 << 3, which is Mod1Mask.
      if (map->modifiermap[mod * map->max_keypermod + k] == code) {
        mask = 1u << mod;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

}  // namespace

// Splits at each "+", takes the last part as the key and the others as modifiers. "Alt+L" gives
// {"Alt", "L"}; "Alt+" leaves an empty last part and names no key; "Alt++" fails on its empty
// middle part as an unknown modifier. `parts` has at least one entry, even for empty text.
Result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator acc;
  std::string_view rest = text;
  std::vector<std::string> parts;
  for (;;) {
    auto plus = rest.find('+');
    parts.emplace_back(rest.substr(0, plus));
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string name = lower(parts[i]);
    if (name == "alt") {
      acc.alt = true;
    } else if (name == "ctrl" || name == "control") {
      acc.ctrl = true;
    } else if (name == "shift") {
      acc.shift = true;
    } else if (name == "super") {
      acc.super = true;
    } else {
      return Error::format("the shortcut {} names an unknown modifier {}", text, parts[i]);
    }
  }
  const std::string& key = parts.back();
  if (key.empty()) return Error::format("the shortcut {} names no key", text);
  // GDK key names are case-sensitive, so only single characters are lowered; "Escape" must be
  // passed as written.
  unsigned keyval = gdk_keyval_from_name(key.size() == 1 ? lower(key).c_str() : key.c_str());
  if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return Error::format("the shortcut {} names an unknown key {}", text, key);
  acc.keyval = gdk_keyval_to_lower(keyval);
  return acc;
}

std::optional<ShortcutState> KeyRepeatFilter::press(std::uint32_t time) {
  if (held_) return std::nullopt;
  // Set even when the press is swallowed below. After release(500) and press(500) the key still
  // counts as held, so its next release is reported; a press at 620 instead would be reported as
  // new.
  held_ = true;
  if (last_release_ == time) return std::nullopt;  // the press half of a repeat pair
  return ShortcutState::pressed;
}

std::optional<ShortcutState> KeyRepeatFilter::release(std::uint32_t time) {
  // The filter does not check modifiers on release, so a release may arrive without a reported
  // grab press; it is dropped here.
  if (!held_) return std::nullopt;
  held_ = false;
  last_release_ = time;
  return ShortcutState::released;
}

struct GlobalShortcut::Impl {
  Display* display = nullptr;
  Window root = 0;
  GdkWindow* root_gdk = nullptr;
  KeyCode keycode = 0;
  unsigned modifiers = 0;
  unsigned ignored = 0;  // lock-key bits
  std::vector<unsigned> grabbed;
  KeyRepeatFilter repeats;
  Handler handler;
  bool filtering = false;

  void ungrab() {
    for (unsigned mods : grabbed) XUngrabKey(display, keycode, mods, root);
    grabbed.clear();
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const XKeyEvent& key = event->xkey;
    if (key.keycode != self->keycode) return GDK_FILTER_CONTINUE;
    std::optional<ShortcutState> state;
    if (event->type == KeyPress) {
      // The low eight bits of `state` are the modifiers; mouse buttons and the keyboard group lie
      // above them. Lock bits are removed, and the rest must match exactly, so Ctrl+Alt+L does not
      // trigger Alt+L.
      if ((key.state & ~self->ignored & 0xff) != self->modifiers) return GDK_FILTER_CONTINUE;
      state = self->repeats.press(static_cast<std::uint32_t>(key.time));
    } else {
      // Alt may already be up when L is released.
      state = self->repeats.release(static_cast<std::uint32_t>(key.time));
    }
    if (state) self->handler(ShortcutEvent{*state, static_cast<std::uint32_t>(key.time)});
    return GDK_FILTER_REMOVE;
  }
};

GlobalShortcut::GlobalShortcut(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GlobalShortcut::~GlobalShortcut() {
  // The filter holds a raw pointer to Impl, so it is removed before Impl is destroyed. The grabs
  // live in the X server and must be given back explicitly.
  if (impl_->filtering) gdk_window_remove_filter(impl_->root_gdk, &Impl::filter, impl_.get());
  impl_->ungrab();
}

Result<std::unique_ptr<GlobalShortcut>> GlobalShortcut::register_shortcut(std::string_view accelerator,
                                                                          Handler handler) {
  TRY(auto acc, parse_accelerator(accelerator));
  GdkDisplay* gdk_display = gdk_display_get_default();
  // The Xlib accessors below are valid only for an X11 display, so this test must precede them.
  if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) {
    return Error::format("system-wide shortcuts need an X11 session; {} is not available here", accelerator);
  }
  auto impl = std::make_unique<Impl>();
  impl->display = GDK_DISPLAY_XDISPLAY(gdk_display);
  impl->root_gdk = gdk_get_default_root_window();
  impl->root = GDK_WINDOW_XID(impl->root_gdk);
  impl->handler = std::move(handler);
  impl->keycode = XKeysymToKeycode(impl->display, acc.keyval);
  if (impl->keycode == 0) return Error::format("the keyboard has no key for {}", accelerator);
  unsigned alt = modifier_of(impl->display, XK_Alt_L);
  unsigned super = modifier_of(impl->display, XK_Super_L);
  // Falls back to the customary bit when the keyboard maps no such modifier.
  if (acc.alt) impl->modifiers |= alt ? alt : Mod1Mask;
  if (acc.ctrl) impl->modifiers |= ControlMask;
  if (acc.shift) impl->modifiers |= ShiftMask;
  if (acc.super) impl->modifiers |= super ? super : Mod4Mask;
  unsigned num_lock = modifier_of(impl->display, XK_Num_Lock);
  unsigned scroll_lock = modifier_of(impl->display, XK_Scroll_Lock);
  impl->ignored = LockMask | num_lock | scroll_lock;

  // Every subset of the lock bits; a refusal of any of them undoes the rest.
  std::vector<unsigned> locks{LockMask};
  if (num_lock) locks.push_back(num_lock);
  if (scroll_lock) locks.push_back(scroll_lock);
  gdk_x11_display_error_trap_push(gdk_display);
  // Each bit of `subset` selects one entry of `locks`. With all three present there are eight
  // grabs, and subset 5 (binary 101) adds Caps Lock and Scroll Lock. X matches a grab's modifiers
  // exactly, hence one grab per combination.
  for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
    unsigned mods = impl->modifiers;
    for (size_t i = 0; i < locks.size(); ++i) {
      if (subset & (1u << i)) mods |= locks[i];
    }
    XGrabKey(impl->display, impl->keycode, mods, impl->root, False, GrabModeAsync, GrabModeAsync);
    impl->grabbed.push_back(mods);
  }
  // Grab requests have no reply, so a refusal arrives later as an X error. Popping the trap syncs
  // with the server and collects it.
  int code = gdk_x11_display_error_trap_pop(gdk_display);
  if (code != 0) {
    char text[256] = {};
    XGetErrorText(impl->display, code, text, sizeof text);
    gdk_x11_display_error_trap_push(gdk_display);
    // Impl has no destructor that would release the grabs, so this path does it itself, under its
    // own error trap.
    impl->ungrab();
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    return Error::format("the X server refused the key grab for {}: {}", accelerator, text);
  }

  // A held key then repeats as presses alone; the filter also copes when the
  // server cannot do this.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(impl->display, True, &supported);
  gdk_window_add_filter(impl->root_gdk, &Impl::filter, impl.get());
  impl->filtering = true;
  // Moving the unique_ptr leaves Impl where it is, so the pointer given to the filter stays valid.
  return std::unique_ptr<GlobalShortcut>(new GlobalShortcut(std::move(impl)));
}

}  // namespace tvk::platform
