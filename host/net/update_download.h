// Fetching an update installer: one GET to the address the page names,
// https only, the whole body held in memory.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "net/http_client.h"

namespace tvk::net {

// The standard reason phrase of an HTTP status, or empty for a code without one.
std::string_view reason_phrase(long status);
// "404 Not Found"; "599 <unknown status code>".
std::string status_text(long status);

// A download that receives nothing for this long has stalled.
inline constexpr std::chrono::milliseconds kUpdateIdleLimit = std::chrono::seconds(120);

// Starts the download and returns at once; `done` gets the body or the
// error text the page shows, from the network thread (right away for a
// refused address).
void start_update_download(const Transport& transport, std::string_view url,
                           std::function<void(Result<std::string>)> done,
                           std::chrono::milliseconds idle_limit = kUpdateIdleLimit);

// The transport of requests to the API hosts (the stand-in in a test build).
Transport api_transport();

}  // namespace tvk::net
