// libcurl under the bridge: one client per call, https only, redirects
// followed by our own code so that every hop's address is checked, and
// header rules shared by the bridge and the stream relay.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/call.h"
#include "net/url.h"

typedef struct curl_mime curl_mime;

namespace tvk::net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// How requests reach the network. The default is the product's: the system's
// resolver, proxy settings and certificate store.
struct Transport {
  std::string connect_to;     // "ADDR:PORT" that every connection goes to instead
  std::string extra_ca_file;  // PEM certificates trusted besides the system's
  std::vector<std::string> resolve;  // libcurl "HOST:PORT:ADDR" entries
  // Checked for every address a connection is about to be opened to.
  std::function<bool(const sockaddr*, socklen_t)> address_allowed;
  bool use_proxy = true;
};

// One request as it goes on the wire; `url` is already normalised.
struct WireRequest {
  Url url;
  std::string method;  // GET, POST, PUT, PATCH or DELETE
  HeaderList headers;
  std::optional<std::string> body;
  // Multipart body; built on demand because it belongs to one curl handle.
  std::function<curl_mime*(void* curl)> make_form;
};

// The final response's status line and headers, as received.
struct ResponseHead {
  long status = 0;
  HeaderList headers;
  // The first Content-Type value, for the charset.
  std::string content_type() const;
  // Lower-case name → value, values with bytes other than TAB and 0x20–0x7E
  // left out, the last passing value of a name winning.
  Json filtered_headers() const;
};

struct TransferOptions {
  // Each redirect target must pass this check before anything is sent to it.
  std::function<bool(const Url&)> allow_redirect;
  std::optional<std::chrono::milliseconds> timeout;  // the whole call
};

// What happened; `error` is the client's description of a failure.
struct TransferOutcome {
  bool head_received = false;  // the final response's head arrived
  std::optional<std::string> error;
  bool client_failed = false;  // the client could not be made at all
};

// Sends `request`, following up to 10 redirects. `on_head` sees the final
// response's head once; `on_body` its body piece by piece and may answer
// false to stop reading (that is not an error).
TransferOutcome perform(const Transport& transport, WireRequest request,
                        const TransferOptions& options,
                        const std::function<void(const ResponseHead&)>& on_head,
                        const std::function<bool(std::string_view)>& on_body);

// The method rule: full Unicode upper-casing, then PUT, POST, PATCH and
// DELETE as such and every other text as GET.
std::string wire_method(std::string_view method);

// Whether a header name and value may be sent: a token name, a value without
// control characters other than TAB.
std::optional<std::string> header_problem(std::string_view name, std::string_view value);

}  // namespace tvk::net
