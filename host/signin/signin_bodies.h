// Plugs the sign-in loopback's commands into the command table.
#pragma once

#include "commands/bodies.h"

namespace tvk {

// oidc_login and oidc_cancel_callback.
void install_signin_bodies(CommandBodies& bodies);

}  // namespace tvk
