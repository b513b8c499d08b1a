/*
 * Lets an address through by its scheme prefix, then starts xdg-open on it; a refusal or failed
 * launch returns an error naming the address.
 */
#include "shell/open_link.h"

#include "platform/external_url.h"

namespace tvk {

Result<void> open_with_default_handler(const std::string& address) {
  if (!(address.starts_with("http://") || address.starts_with("https://") || address.starts_with("mailto:") ||
        address.starts_with("tel:"))) {
    return Error::format("Refusing to open {}: only http, https, mailto and tel addresses are opened", address);
  }
  auto launched = platform::launch_with_argument("xdg-open", address);
  if (!launched) return Error::format("Failed to open {}: {}", address, launched.error().message());
  return {};
}

}  // namespace tvk
