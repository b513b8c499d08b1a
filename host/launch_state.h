// The deep link a launch was started with, kept for the page to take.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace tvk {

inline constexpr std::string_view kDeepLinkPrefix = "quorlan-tvk://";

// Keeps the first argument that is a deep link (the executable's path is
// looked at too). Called once, before any other thread exists.
void capture_launch_deeplink(std::span<const std::string> args);

// Moves the kept link out: the first call answers it, later calls nothing.
std::optional<std::string> take_launch_deeplink();

}  // namespace tvk
