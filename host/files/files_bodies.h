// The file, bookmark and screen-capture bodies of the command table.
#pragma once

#include "commands/bodies.h"

namespace tvk {

void install_files_bodies(CommandBodies& bodies);

}  // namespace tvk
