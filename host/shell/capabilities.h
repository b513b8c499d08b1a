// Which of the shell's service operations each window may call.
#pragma once

#include <string>
#include <string_view>

namespace tvk {

// `name` is the full call name, "plugin:<service>|<operation>". Only windows
// labelled "main" or "quickchat" showing our own page get anything.
bool is_granted(std::string_view name, std::string_view window_label, bool local_content);

// "Command plugin:updater|check not allowed by ACL"
std::string not_allowed_text(std::string_view name);

}  // namespace tvk
