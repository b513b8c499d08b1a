/*
 * Connects the bridge's commands to the network code, so that a request waiting on the network
 * does not hold the task that started it. Each starter gets a completion callback, which shares a
 * mutex-guarded block with the command body. Whichever side locks second delivers the result: the
 * body returns an early one, the callback sends a late one through the stored reply.
 */
#include "net/net_bodies.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "net/http_bridge.h"
#include "net/stream_relay.h"
#include "net/update_download.h"

namespace tvk {


Result<Json> answer_later(Context& ctx, const std::function<void(net::Completion)>& start) {
  struct Shared {
    std::mutex mutex;
    bool returned = false;
    std::optional<Result<Json>> early;
    Reply reply;
  };
  auto shared = std::make_shared<Shared>();
  start([shared](Result<Json> result) {
    std::unique_lock lock(shared->mutex);
    if (!shared->returned) {
      shared->early = std::move(result);
      return;
    }
    // Moved out and unlocked first, so the reply is sent without the mutex held.
    Reply reply = std::move(shared->reply);
    lock.unlock();
    if (result) {
      reply.resolve(std::move(*result));
    } else {
      reply.reject(result.error().message());
    }
  });
  // Locked only after `start` returns: a completion run inside `start` takes this same
  // non-recursive mutex.
  std::lock_guard lock(shared->mutex);
  shared->returned = true;
  if (shared->early) return std::move(*shared->early);
  // Stored under the lock, so a completion that sees `returned` also finds the reply.
  shared->reply = ctx.take_reply();
  return Json(nullptr);
}

void install_net_bodies(CommandBodies& bodies) {
  bodies.http_request = [](Context& ctx, const HttpRequestArgs& args) -> Result<Json> {
    return answer_later(ctx, [&](net::Completion done) { net::start_http_request(net::api_transport(), args.req, std::move(done)); });
  };
  bodies.upload_attachment = [](Context& ctx, const UploadAttachmentArgs& args) -> Result<Json> {
    return answer_later(ctx, [&](net::Completion done) { net::start_upload_attachment(net::api_transport(), args, std::move(done)); });
  };
  // Never routed to the stand-in: its public-address guard holds in every build.
  bodies.fetch_public_url = [](Context& ctx, const FetchPublicUrlArgs& args) -> Result<Json> {
    return answer_later(ctx, [&](net::Completion done) { net::start_fetch_public_url(net::Transport{}, args.url, std::move(done)); });
  };
  bodies.stream_chat_request = [](Context& ctx, const StreamChatRequestArgs& args) -> Result<Json> {
    return answer_later(ctx, [&](net::Completion done) { net::start_stream_chat_request(net::api_transport(), ctx.caller.events, args.req, std::move(done)); });
  };
  bodies.abort_chat_stream = [](Context&, const AbortChatStreamArgs&) -> Result<Json> {
    // Does not wait for the streams; each answers its own call from its `on_end`.
    net::abort_chat_stream();
    return Json(nullptr);
  };
}

}  // namespace tvk
