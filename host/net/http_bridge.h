// http_request, upload_attachment and fetch_public_url: one HTTPS request
// each on the page's behalf, answered as an ApiResponse.
#pragma once

#include <cstddef>
#include <string_view>

#include "commands/api_request.h"
#include "commands/command_args.h"
#include "core/result.h"
#include "net/http_client.h"

namespace tvk::net {

inline constexpr std::size_t kPublicFetchLimit = 10485760;
// An http_request body past this is refused rather than held.
inline constexpr std::size_t kApiResponseLimit = 67108864;

// Each starts its request and returns at once; `done` gets the one result,
// right away for a refused request, else from the network thread.
void start_http_request(const Transport& transport, const ApiRequest& req, Completion done);
void start_upload_attachment(const Transport& transport, const UploadAttachmentArgs& args,
                             Completion done);
// The transport's address check defaults to is_public_socket_address. With
// a proxy in use (the system's, as for http_request) that check sees only
// the proxy, so the name is resolved here first and every address it has
// must be public; a name that does not resolve here is refused.
void start_fetch_public_url(Transport transport, std::string_view url, Completion done);

// The same, waiting for the result.
Result<Json> http_request(const Transport& transport, const ApiRequest& req);
Result<Json> upload_attachment(const Transport& transport, const UploadAttachmentArgs& args);
Result<Json> fetch_public_url(Transport transport, std::string_view url);

// The proxy libcurl would take from the environment for an https address
// to `host`, or empty: https_proxy, then all_proxy (either case), unless
// no_proxy names the host or one of its parent domains, or is "*".
std::string system_proxy_for(std::string_view host);

}  // namespace tvk::net
