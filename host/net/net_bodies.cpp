#include "net/net_bodies.h"

#include <cstdlib>

#include "net/http_bridge.h"
#include "net/stream_relay.h"

namespace tvk {

namespace {

// The transport to the API hosts. Only a test-hooks build can send them to
// the loopback stand-in; the shipped build has no such switch.
net::Transport api_transport() {
  net::Transport transport;
#if TVK_TEST_HOOKS
  if (const char* address = std::getenv("TVK_STANDIN_ADDR")) {
    transport.connect_to = address;
    transport.use_proxy = false;
  }
  if (const char* ca = std::getenv("TVK_STANDIN_CA")) transport.extra_ca_file = ca;
#endif
  return transport;
}

}  // namespace

void install_net_bodies(CommandBodies& bodies) {
  bodies.http_request = [](Context&, const HttpRequestArgs& args) {
    return net::http_request(api_transport(), args.req);
  };
  bodies.upload_attachment = [](Context&, const UploadAttachmentArgs& args) {
    return net::upload_attachment(api_transport(), args);
  };
  // Never routed to the stand-in: its public-address guard holds in every build.
  bodies.fetch_public_url = [](Context&, const FetchPublicUrlArgs& args) {
    return net::fetch_public_url(net::Transport{}, args.url);
  };
  bodies.stream_chat_request = [](Context& ctx, const StreamChatRequestArgs& args) {
    return net::stream_chat_request(api_transport(), ctx.caller.events, args.req);
  };
  bodies.abort_chat_stream = [](Context&, const AbortChatStreamArgs&) -> Result<Json> {
    net::abort_chat_stream();
    return Json(nullptr);
  };
}

}  // namespace tvk
