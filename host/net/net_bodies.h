// Plugs the network bridge's commands into the command table.
#pragma once

#include <functional>

#include "commands/bodies.h"
#include "net/http_client.h"

namespace tvk {

// http_request, upload_attachment, fetch_public_url, stream_chat_request
// and abort_chat_stream.
void install_net_bodies(CommandBodies& bodies);

// For a body that waits on something other than a thread: runs `start`,
// which completes once. A result that comes before `start` returns (a
// refused address) is the body's own answer; a later one answers the call
// from wherever it completes, and the task that ran the body is free.
Result<Json> answer_later(Context& ctx, const std::function<void(net::Completion)>& start);

}  // namespace tvk
