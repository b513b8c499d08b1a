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

Result<Json> http_request(const Transport& transport, const ApiRequest& req);
Result<Json> upload_attachment(const Transport& transport, const UploadAttachmentArgs& args);
// The transport's address check defaults to is_public_socket_address, and
// proxies are never used, so the guard sees the address really connected to.
Result<Json> fetch_public_url(Transport transport, std::string_view url);

}  // namespace tvk::net
