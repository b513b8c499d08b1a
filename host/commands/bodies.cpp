/*
 * Builds the placeholder error text by looking up the command's name from its id.
 */
#include "commands/bodies.h"

#include <fmt/format.h>

namespace tvk {

std::string not_available_text(CommandId id) {
  return fmt::format("{} is not available in this build yet", command_name(id));
}

}  // namespace tvk
