/*
 * Turns a JSON value into an ApiRequest, choosing between a keyed object and a positional array by
 * the value's type. Both paths share the same readers for strings, headers and body, and stop at
 * the first error. They differ in how they treat gaps: an object may leave out the body, while an
 * array must hold all four elements.
 */
#include "commands/api_request.h"

#include <array>
#include <cstddef>

#include "commands/json_reader.h"

namespace tvk {
namespace {

using json_reader::invalid_length;
using json_reader::invalid_type;
using json_reader::read_string;

constexpr std::string_view kRecord = "struct ApiRequest";
using Headers = std::vector<std::pair<std::string, std::string>>;

// One value that read_string refuses fails the whole map; no partial header list is returned.
Result<Headers> read_headers(const Json& value) {
  if (!value.is_object()) return invalid_type(value, "a map");
  Headers headers;
  headers.reserve(value.size());
  for (const auto& [name, text] : value.get_ref<const Json::object_t&>()) {
    TRY(std::string header_value, read_string(text));
    headers.emplace_back(name, std::move(header_value));
  }
  return headers;
}

// The outer Result tells whether decoding worked, the inner optional whether there is a body, so
// null is a success without a body.
Result<std::optional<std::string>> read_body(const Json& value) {
  if (value.is_null()) return std::optional<std::string>();
  TRY(std::string body, read_string(value));
  return std::optional<std::string>(std::move(body));
}

Result<ApiRequest> from_object(const Json& value) {
  // A JSON object value cannot hold a key twice (the parser keeps the last),
  // so the reader's "duplicate field" case never arises here.
  std::optional<std::string> url;
  // Staying empty until the key is seen lets the checks after the loop tell a missing field from
  // one that holds empty text.
  std::optional<std::string> method;
  std::optional<Headers> headers;
  std::optional<std::string> body;
  for (const auto& [key, field] : value.get_ref<const Json::object_t&>()) {
    if (key == "url") {
      TRY(url, read_string(field));
    } else if (key == "method") {
      TRY(method, read_string(field));
    } else if (key == "headers") {
      TRY(headers, read_headers(field));
    } else if (key == "body") {
      TRY(body, read_body(field));
    }
  }
  // Reached only when the fields present have decoded, so {"url": 5} reports the bad url and not
  // the missing method. Body has no check here: leaving it out equals null.
  if (!url) return json_reader::missing_field("url");
  if (!method) return json_reader::missing_field("method");
  if (!headers) return json_reader::missing_field("headers");
  return ApiRequest{std::move(*url), std::move(*method), std::move(*headers),
                    std::move(body)};
}

Result<ApiRequest> from_array(const Json& value) {
  constexpr std::size_t kFields = 4;
  constexpr std::string_view kShort = "struct ApiRequest with 4 elements";
  const std::size_t length = value.size();
  ApiRequest request;
  // Element by element, as a sequence reader goes: a bad element is reported
  // before a missing one.
  if (length < 1) return invalid_length(0, kShort);
  TRY(request.url, read_string(value[0]));
  if (length < 2) return invalid_length(1, kShort);
  TRY(request.method, read_string(value[1]));
  if (length < 3) return invalid_length(2, kShort);
  TRY(request.headers, read_headers(value[2]));
  if (length < 4) return invalid_length(3, kShort);
  TRY(request.body, read_body(value[3]));
  // Surplus elements are looked at last, so a five-element array with a bad url reports the url,
  // and a good one reports length 5.
  if (length > kFields) return invalid_length(length, "fewer elements in array");
  return request;
}

}  // namespace

Result<ApiRequest> decode_api_request(const Json& value) {
  if (value.is_object()) return from_object(value);
  if (value.is_array()) return from_array(value);
  return invalid_type(value, kRecord);
}

}  // namespace tvk
