/*
 * Holds at most one deep link in a slot guarded by a mutex: capturing fills it from the arguments,
 * and taking empties it in the same step.
 */
#include "launch_state.h"

#include <mutex>
#include <utility>

namespace tvk {

namespace {
std::mutex deeplink_lock;
std::optional<std::string> deeplink_slot;
}  // namespace

void capture_launch_deeplink(std::span<const std::string> args) {
  for (const auto& arg : args) {
    if (!arg.starts_with(kDeepLinkPrefix)) continue;
    std::lock_guard lock(deeplink_lock);
    deeplink_slot = arg;
    return;
  }
}

std::optional<std::string> take_launch_deeplink() {
  std::lock_guard lock(deeplink_lock);
  return std::exchange(deeplink_slot, std::nullopt);
}

}  // namespace tvk
