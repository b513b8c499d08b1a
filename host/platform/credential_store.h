// The page's secrets in the desktop's Secret Service (libsecret), one item
// per key, with the size limits and error texts of the Windows credential
// store that the page was written against.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tvk::platform {

inline constexpr std::size_t kMaxKeyBytes = 513;
inline constexpr std::size_t kMaxValueUtf16Units = 1280;

// Item attributes: `target` ("<key>.<service>", what lookups match on) and
// `user` (the key), under this schema name.
std::string credential_schema_name();
std::string credential_target(std::string_view key);

// UTF-16 code units of a UTF-8 text (a character beyond U+FFFF counts two).
std::size_t utf16_length(std::string_view utf8);

// The three store operations; errors are the full command error texts.
Result<void> store_credential(std::string_view key, std::string_view value);
Result<std::optional<std::string>> get_credential(std::string_view key);
Result<void> delete_credential(std::string_view key);

}  // namespace tvk::platform
