// The credential-store and browser bodies of the command table.
#pragma once

#include "commands/bodies.h"

namespace tvk {

void install_platform_bodies(CommandBodies& bodies);

}  // namespace tvk
