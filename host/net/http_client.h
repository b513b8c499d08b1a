// libcurl under the bridge: one transfer per call, https only, redirects
// followed by our own code so that every hop's address is checked, and
// header rules shared by the bridge and the stream relay.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/call.h"
#include "core/result.h"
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
  std::string proxy;  // with use_proxy: this proxy rather than the system's
  // Every connection new and closed after its call, never taken from or put
  // into the shared pool. Always so when address_allowed is set: a pooled
  // connection would skip the address check.
  bool fresh_connections = false;
  // How fetch_public_url resolves a name before it trusts a proxy with it.
  std::function<std::vector<std::string>(const std::string& host)> resolve_name;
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
  // Ended as a failed read (or send) when no byte arrives for this long.
  std::optional<std::chrono::milliseconds> idle_timeout;
};

// What happened; `error` is the client's description of a failure.
struct TransferOutcome {
  bool head_received = false;  // the final response's head arrived
  std::optional<std::string> error;
  bool client_failed = false;  // the client could not be made at all
  bool cancelled = false;      // ended by cancel_transfer
};

// Sees one transfer through. The callbacks run on the network thread, one
// at a time: `on_head` once for the final response's head (false stops the
// transfer, which is not an error), `on_body` the body piece by piece (the
// same), `on_end` exactly once at the end.
struct TransferHandlers {
  std::function<bool(const ResponseHead&)> on_head;
  std::function<bool(std::string_view)> on_body;
  std::function<void(TransferOutcome)> on_end;
};

class Transfer;
using TransferRef = std::shared_ptr<Transfer>;

// Starts `request` on the process's one network thread, which drives every
// transfer through libcurl's multi interface: a waiting request holds a
// socket, never a thread. Up to 10 redirects are followed.
TransferRef start_transfer(const Transport& transport, WireRequest request, TransferOptions options,
                           TransferHandlers handlers);

// Ends the transfer at once (its `on_end` sees `cancelled`); nothing once it
// has ended.
void cancel_transfer(const TransferRef& transfer);

// How an asynchronous body hands its one result back.
using Completion = std::function<void(Result<Json>)>;

// Runs `start` and waits for the result it completes with.
Result<Json> wait_for(const std::function<void(Completion)>& start);

// Raises the soft limit on open files to the hard limit: every waiting
// request holds a socket, and a thousand of them exceed the usual 1,024.
void raise_open_file_limit();

// The method rule: full Unicode upper-casing, then PUT, POST, PATCH and
// DELETE as such and every other text as GET.
std::string wire_method(std::string_view method);

// Whether a header name and value may be sent: a token name, a value without
// control characters other than TAB.
std::optional<std::string> header_problem(std::string_view name, std::string_view value);

}  // namespace tvk::net
