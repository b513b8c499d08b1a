// Reading the loosely typed argument objects of the shell's services: a
// missing or mistyped member gives the fallback.
#pragma once

#include <string>

#include "commands/call.h"

namespace tvk {

inline std::string text_arg(const Json& args, const char* key, std::string fallback = {}) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

inline bool bool_arg(const Json& args, const char* key, bool fallback = false) {
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

inline int int_arg(const Json& args, const char* key, int fallback) {
  auto it = args.find(key);
  return it != args.end() && it->is_number() ? static_cast<int>(it->get<double>()) : fallback;
}

}  // namespace tvk
