#include "signin/oidc_login.h"

#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <system_error>
#include <thread>

#include "net/url.h"
#include "platform/external_url.h"
#include "platform/url_syntax.h"
#include "product.h"
#include "signin/callback_server.h"

namespace tvk::signin {

namespace {

using Clock = std::chrono::steady_clock;
using Outcome = Result<std::string>;

// Clamped to the clock's end, so that a huge time-out waits for a callback
// or a cancel instead of overflowing.
Clock::time_point deadline_after(std::uint64_t timeout_secs) {
  auto now = Clock::now();
  auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now);
  if (timeout_secs >= static_cast<std::uint64_t>(room.count())) return Clock::time_point::max();
  return now + std::chrono::seconds(timeout_secs);
}

// On its own thread. Every way out closes the listener before the outcome is
// sent, so that a page retrying at once finds the port free.
void run_callback_listener(std::unique_ptr<CallbackServer> server, std::uint64_t timeout_secs,
                           std::function<void(Outcome)> sender) {
  auto fail = [&](Error error) {
    server.reset();
    sender(std::move(error));
  };
  const auto deadline = deadline_after(timeout_secs);
  for (;;) {
    if (signin_cancel_flag.load()) return fail(Error("OIDC callback cancelled by user"));
    auto now = Clock::now();
    if (now >= deadline) return fail(Error("OIDC callback timed out"));
    auto slice = std::min<Clock::duration>(deadline - now, kWaitSlice);

    auto next = server->wait_for_request(slice);
    if (!next) return fail(Error::format("Listener error: {}", next.error().message()));
    if (!*next) continue;
    auto& request = **next;
    if (request.target().starts_with(kCallbackPath)) {
      server->stop_listening();
      // The page can start its token exchange while the browser renders.
      sender(fmt::format("{}{}", kCallbackOrigin, request.target()));
      request.respond(200, "text/html; charset=utf-8", login_success_page);
      return;
    }
    request.respond(404, "text/plain; charset=UTF-8", "Not found");
  }
}

}  // namespace

std::atomic<bool> signin_cancel_flag{false};

const std::string_view login_success_page = R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Vanto Desktop Command</title>
<style>
body{font-family:-apple-system,Segoe UI,sans-serif;background:#0d1117;color:#e6edf3;display:flex;align-items:center;justify-content:center;height:100vh;margin:0}
.card{text-align:center;padding:2.5rem;max-width:420px}
h1{color:#00b4d8;margin:0 0 .5rem;font-size:1.5rem}
.sub{color:#7d8590;margin:0.5rem 0}
</style>
</head>
<body>
<div class="card">
<h1>✅ Login successful</h1>
<p class="sub">You can close this tab and return to Vanto Desktop Command.</p>
<p class="sub">Du kan lukke denne fanen og gå tilbake til Vanto Desktop Command.</p>
</div>
<script>window.addEventListener("load",()=>setTimeout(()=>window.close(),2000));</script>
</body>
</html>
)";

Result<void> check_signin_url(std::string_view url) {
  auto scheme = platform::parse_url_scheme(url);
  if (!scheme) return Error::format("Invalid URL: {}", scheme.error().message());
  if (*scheme != "https") return Error("Only https URLs are allowed");
  auto parsed = net::parse_url(url);
  if (!parsed || (parsed->host != product::kWebHost && parsed->host != product::kWwwHost)) {
    return Error::format("Only {} is allowed as OIDC authority", product::kWebHost);
  }
  // For an https address that parses, the unsafe-character scan of the
  // browser hand-off is the one check of it left to fail.
  return platform::check_external_url(url);
}

void start_oidc_login(std::string_view url, std::uint64_t timeout_secs,
                      std::function<void(Result<std::string>)> done) {
  if (auto checked = check_signin_url(url); !checked) return done(checked.error());
  signin_cancel_flag.store(false);

  auto server = CallbackServer::bind(kCallbackPort);
  if (!server) return done(Error::format("Failed to bind 127.0.0.1:19847: {}", server.error().message()));
  auto launched = platform::launch_with_argument("xdg-open", url);
  if (!launched) return done(Error::format("Failed to open browser: {}", launched.error().message()));

  // The listener answers by itself; nothing waits for it. If its thread
  // ends without answering, dropping `done` unanswered is reported.
  struct Once {
    std::function<void(Outcome)> done;
    ~Once() {
      if (done) done(Error("Listener thread died before sending callback"));
    }
  };
  auto once = std::make_shared<Once>();
  once->done = std::move(done);
  auto sender = [once](Outcome outcome) {
    if (auto d = std::exchange(once->done, nullptr)) d(std::move(outcome));
  };
  try {
    std::thread(run_callback_listener, std::move(*server), timeout_secs, sender).detach();
  } catch (const std::system_error& e) {
    // The thread's copy of the server is gone with it: the port is free.
    sender(Error::format("Failed to start the callback listener: {}", Error::os_error_text(e.code().value())));
  }
}

Result<std::string> oidc_login(std::string_view url, std::uint64_t timeout_secs) {
  std::promise<Outcome> ended;
  auto outcome = ended.get_future();
  start_oidc_login(url, timeout_secs, [&ended](Outcome o) { ended.set_value(std::move(o)); });
  return outcome.get();
}

}  // namespace tvk::signin
