// The parts of the WHATWG URL parser (no base URL) that decide whether an
// address parses at all, and its scheme. Failures carry the parser's reason
// ("empty host", "invalid port number", …).
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace tvk::platform {

// The lower-cased scheme without its colon, or the reason the URL does not parse.
Result<std::string> parse_url_scheme(std::string_view input);

}  // namespace tvk::platform
