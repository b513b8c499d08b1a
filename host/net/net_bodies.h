// Plugs the network bridge's commands into the command table.
#pragma once

#include "commands/bodies.h"

namespace tvk {

// http_request, upload_attachment, fetch_public_url, stream_chat_request
// and abort_chat_stream.
void install_net_bodies(CommandBodies& bodies);

}  // namespace tvk
