// The path service: well-known folders and plain path arithmetic.
#pragma once

#include <string>
#include <string_view>

#include "commands/call.h"
#include "core/result.h"

namespace tvk {

struct AppFolders {
  std::string identifier;  // names the app's own folders
};

Result<Json> path_operation(const AppFolders& app, std::string_view operation, const Json& args);

// Lexical normalisation: collapses "//", "." and "a/.." without touching the
// file system; "" becomes ".".
std::string normalize_path(std::string_view path);

}  // namespace tvk
