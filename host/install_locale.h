#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tvk {

// The interface language the installer left next to the executable in
// "install-locale.cfg": "nb", "en" or nothing. Never fails.
std::optional<std::string> get_install_locale();

// The same, for a given folder (tests use a temporary one).
std::optional<std::string> read_install_locale(const std::filesystem::path& folder);

}  // namespace tvk
