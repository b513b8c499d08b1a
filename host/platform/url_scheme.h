// The quorlan-tvk:// URL scheme, registered for the current user as a
// .desktop handler of x-scheme-handler/quorlan-tvk, so that the desktop opens
// such links with this executable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvk::platform {

inline constexpr std::string_view kUrlSchemeMimeType = "x-scheme-handler/quorlan-tvk";

// The handler's file name under <data home>/applications.
std::string url_handler_file_name();

// The Exec value that starts `executable` with the opened link: the path
// quoted and escaped by the freedesktop Desktop Entry quoting rules, then %u.
std::string url_handler_exec(std::string_view executable);

struct UrlHandlerTarget {
  std::string executable;  // valid UTF-8
  std::string data_home;   // $XDG_DATA_HOME or its default
  const char* xdg_mime = "xdg-mime";
};

// Writes the handler and makes it the default, unless a handler with the
// same Exec value is there already. Answers the "[protocol] …" line to print,
// or nothing when nothing had to change.
std::optional<std::string> ensure_url_handler(const UrlHandlerTarget& target);

// For the start-up: the running executable, the user's data home; prints
// its outcome on standard error and never fails.
void register_url_scheme();

}  // namespace tvk::platform
