#pragma once

#include <string>

namespace tvk {

// The script world that holds the page's message channel. Page scripts never
// run in it, and it is injected into the top frame of our own origin only.
inline constexpr const char* kBridgeWorld = "tvk";
inline constexpr const char* kBridgeHandler = "tvk";

// The isolated-world script for a window with this label.
std::string bridge_script(const std::string& window_label);

}  // namespace tvk
