/*
 * Builds the table of command bodies: two small ones are set here, and the install functions of
 * the other subsystems then work on the same object.
 */
#include "small_bodies.h"

#include "files/files_bodies.h"
#include "install_locale.h"
#include "launch_state.h"
#include "net/net_bodies.h"
#include "signin/signin_bodies.h"
#include "platform/platform_bodies.h"
#include "platform/update_staging.h"

namespace tvk {

namespace {

// Absent text becomes JSON null, while an empty string stays a string.
Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

CommandBodies make_command_bodies() {
  CommandBodies bodies;
  bodies.get_install_locale = [](Context&, const GetInstallLocaleArgs&) -> Result<Json> {
    return text_or_null(get_install_locale());
  };
  bodies.take_launch_deeplink = [](Context&, const TakeLaunchDeeplinkArgs&) -> Result<Json> {
    return text_or_null(take_launch_deeplink());
  };
  install_platform_bodies(bodies);
  install_net_bodies(bodies);
  install_signin_bodies(bodies);
  install_files_bodies(bodies);
  update::install_update_bodies(bodies);
  return bodies;
}

}  // namespace tvk
