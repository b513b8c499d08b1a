// The JSON value every layer passes around.
#pragma once

#include <nlohmann/json.hpp>

namespace tvk {

// Ordered, so that records keep their member order (a row keeps the order of
// its columns, a reply the order the page expects).
using Json = nlohmann::ordered_json;

}  // namespace tvk
