// `ApiRequest`, the request record of "http_request" and
// "stream_chat_request", and its decoder.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/call.h"
#include "core/result.h"

namespace tvk {

struct ApiRequest {
  std::string url;
  std::string method;  // any case; the bridge maps it to the wire method
  // A map of text to text. Kept in the order received; the bridge may send
  // headers in any order. Keys differing only in case are two headers.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // absent or null: no body

  friend bool operator==(const ApiRequest&, const ApiRequest&) = default;
};

// Accepts an object with the keys url, method, headers, body (other keys
// ignored), or an array of exactly those four values in that order. Errors
// carry the record decoder's sentence only, e.g. "missing field `url`" or
// "invalid length 3, expected struct ApiRequest with 4 elements"; the command
// layer wraps it into its "invalid args" text.
//
// Fields of an object are checked in the order they appear, then the missing
// ones in the order url, method, headers, as a streaming reader does.
Result<ApiRequest> decode_api_request(const Json& value);

}  // namespace tvk
