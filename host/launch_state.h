// Process-wide state shared by a few command bodies. Nothing is persisted.
#pragma once

#include <atomic>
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

// Set by abort_chat_stream, cleared when a stream request passes its checks,
// read once per piece of a streamed answer.
extern std::atomic<bool> stream_abort_flag;

// Set by oidc_cancel_callback, cleared when a sign-in passes its checks.
extern std::atomic<bool> signin_cancel_flag;

}  // namespace tvk
