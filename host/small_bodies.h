// The command bodies that exist so far; the rest answer "not available".
#pragma once

#include "commands/command_layer.h"

namespace tvk {

CommandBodies make_command_bodies();

}  // namespace tvk
