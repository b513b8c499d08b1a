// The floor: the host's own HTTP client and data-line parser reading the
// stream, counting events, with no relay, shell or page behind them.
//   floor ADDR:PORT CA_FILE URL [relay]
// "relay" runs the host's stream_chat_request into a counting sink instead,
// which adds the relay's payload building and locking to the floor.
// Prints {"chunks":N,"ms":T,"error":...} with T from the response head to the end marker.
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>

#include "net/http_client.h"
#include "net/stream_relay.h"
#include "net/url.h"
#include "net/url_checks.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Counter final : tvk::EventSink {
  std::optional<Clock::time_point> start, end;
  long chunks = 0;
  std::string error;
  void emit(const std::string& event, tvk::Json payload, const std::optional<std::string>&) override {
    if (event == "chat-stream-headers" && !start) start = Clock::now();
    if (event == "chat-stream-chunk") ++chunks;
    if (event == "chat-stream-error") error = payload.dump();
    if (event == "chat-stream-done") end = Clock::now();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ADDR:PORT CA_FILE URL [relay]\n", argv[0]);
    return 2;
  }
  // The same transport a test-hooks host builds for the stand-in.
  tvk::net::Transport transport;
  transport.connect_to = argv[1];
  transport.use_proxy = false;
  transport.extra_ca_file = argv[2];
  const bool relay = argc > 4 && std::string(argv[4]) == "relay";

  Counter counter;
  if (relay) {
    tvk::ApiRequest req;
    req.url = argv[3];
    req.method = "POST";
    req.headers = {{"Content-Type", "application/json"}};
    req.body = "{}";
    auto result = tvk::net::stream_chat_request(transport, &counter, req);
    if (!result.ok()) counter.error = result.error().message();
  } else {
    auto url = tvk::net::parse_url(argv[3]);
    if (!url) return 2;
    tvk::net::EventLineReader reader;
    tvk::net::TransferOptions options;
    options.allow_redirect = [](const tvk::net::Url& next) { return tvk::net::is_allowed_api_url(next); };
    std::promise<tvk::net::TransferOutcome> ended;
    tvk::net::start_transfer(
        transport,
        tvk::net::WireRequest{*url, "POST", {{"Content-Type", "application/json"}}, std::string("{}"), nullptr},
        options,
        {[&](const tvk::net::ResponseHead&) {
           counter.start = Clock::now();
           return true;
         },
         [&](std::string_view piece) {
           auto status = reader.feed(piece, [&](std::string) { ++counter.chunks; });
           if (status == tvk::net::EventLineReader::Status::done) counter.end = Clock::now();
           return status == tvk::net::EventLineReader::Status::reading;
         },
         [&](tvk::net::TransferOutcome outcome) { ended.set_value(std::move(outcome)); }});
    auto outcome = ended.get_future().get();
    if (outcome.error) counter.error = *outcome.error;
  }
  double ms = counter.start && counter.end
                  ? std::chrono::duration<double, std::milli>(*counter.end - *counter.start).count()
                  : -1;
  tvk::Json out = {{"chunks", counter.chunks}, {"ms", ms}, {"error", counter.error}};
  std::printf("%s\n", out.dump().c_str());
  return counter.end ? 0 : 1;
}
