#include "signin/oidc_login.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>
#include <thread>

#include "signin/callback_server.h"
#include "signin/signin_bodies.h"
#include "../net/answered_call.h"

namespace tvk::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kAuthorize =
    "https://quorlan.example/connect/authorize?client_id=tvk-desktop&redirect_uri="
    "http%3A%2F%2F127.0.0.1%3A19847%2Fcallback&state=abc";

// Blocks until the attempt is answered, which is why tests that act during the wait run it through
// start(). Each call installs its own bodies; a cancel made through other bodies still reaches the
// attempt by way of signin_cancel_flag.
Result<Json> call_oidc_login(const std::string& url, std::uint64_t timeout_secs) {
  CommandBodies bodies;
  install_signin_bodies(bodies);
  return testing::answered_call(bodies.oidc_login, OidcLoginArgs{url, timeout_secs});
}

// Returns void because the ASSERT macros can only be used in functions that do.
void call_oidc_cancel_callback() {
  CommandBodies bodies;
  install_signin_bodies(bodies);
  Caller caller;
  Context context{caller};
  auto answer = bodies.oidc_cancel_callback(context, OidcCancelCallbackArgs{});
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(*answer, Json(nullptr));
}

// A success is turned into text as well, so an unexpected answer is printed by the failed
// comparison.
std::string error_of(const Result<Json>& r) { return r ? "ok: " + r->dump() : r.error().message(); }

// A stand-in for xdg-open at the front of PATH that records its arguments
// and stays alive a while: the port must be free again all the same.
class FakeBrowser {
public:
  // With installed false, PATH holds just the new empty folder, so a search for xdg-open finds
  // nothing. Otherwise the old PATH stays behind the folder, since the script itself needs mv and
  // sleep.
  explicit FakeBrowser(bool installed = true) {
    char pattern[] = "/tmp/tvk-signin-XXXXXX";
    dir_ = mkdtemp(pattern);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (installed) {
      auto script = dir_ / "xdg-open";
      // The record is written under another name and then moved into place, so a reader that finds
      // it sees both lines complete. The output is redirected first so that the sleeping script
      // doesn't hold the test's output open.
      std::ofstream(script) << "#!/bin/sh\nexec >/dev/null 2>&1\nprintf '%s\\n' \"$#\" \"$1\" > '" << (dir_ / "tmp").string()
                            << "' && mv '" << (dir_ / "tmp").string() << "' '" << record().string() << "'\n"
                            << "sleep 1\n";  // outlives the attempt, as a browser does
      fs::permissions(script, fs::perms::owner_all);
      setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    } else {
      setenv("PATH", dir_.c_str(), 1);
    }
  }
  ~FakeBrowser() {
    setenv("PATH", old_path_.c_str(), 1);
    // The browser may still be writing its record there.
    std::error_code ec;
    // Removing can fail when the script adds a file between the emptying and the removal of the
    // folder. It is tried up to 100 times with 20 ms between, about two seconds, and errors go to
    // ec because a destructor must not throw.
    for (int i = 0; i < 100 && fs::exists(dir_, ec); ++i) {
      fs::remove_all(dir_, ec);
      if (ec) std::this_thread::sleep_for(20ms);
    }
  }

  // "<argument count>\n<first argument>\n", once the browser has run.
  std::string launched_with() const {
    // The launch happens in another process, so the record is polled for up to five seconds.
    for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(10ms)) {
      std::ifstream in(record());
      if (in) return std::string(std::istreambuf_iterator<char>(in), {});
    }
    return "never launched";
  }

  // Looks once without waiting; a test that expects no launch has to give one time to appear
  // first.
  bool launched() const { return fs::exists(record()); }

private:
  fs::path record() const { return dir_ / "launched"; }
  fs::path dir_;
  std::string old_path_;
};

// The attempt starts on another thread and may not be listening yet, so refused connections are
// retried for up to five seconds, each on a new socket. The caller owns the returned descriptor;
// -1 means nobody listened in time.
int connect_to_listener() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kCallbackPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(10ms)) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
  }
  return -1;
}

void send_text(int fd, std::string_view text) {
  // MSG_NOSIGNAL turns a connection closed by the other side into a failed send; the default
  // signal would end the whole test program.
  ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Reads until the other side closes or an error occurs, so it relies on the server ending the
// connection after its response. It also closes fd, which the caller must not use again.
std::string read_to_end(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return out;
}

// What a browser gets for GET `target`.
std::string browser_get(std::string_view target) {
  int fd = connect_to_listener();
  if (fd < 0) return "no listener";
  send_text(fd, fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1:19847\r\nAccept: */*\r\n\r\n", target));
  return read_to_end(fd);
}

// Tests compare the whole response, so the order of the headers matters. Content-Length counts
// bytes: the check mark on the success page counts as three.
std::string http_response(std::string_view status, std::string_view type, std::string_view body) {
  return fmt::format("HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", status,
                     type, body.size(), body);
}

// The server bound here is a temporary and is gone when the statement ends, so asking does not
// keep the port.
bool port_is_free() { return CallbackServer::bind(kCallbackPort).ok(); }

TEST(SigninUrl, ChecksInOrderFirstFailureDecides) {
  struct Case {
    std::string url, expected;
  };
  const std::string authority = "Only quorlan.example is allowed as OIDC authority";
  const Case cases[] = {
      {kAuthorize, "ok"},
      {"https://www.quorlan.example/connect/authorize", "ok"},
      {"HTTPS://QUORLAN.EXAMPLE/connect/authorize", "ok"},
      {"https://quorlan.example:8443/connect/authorize", "ok"},
      {"https://user:pw@quorlan.example/connect/authorize", "ok"},
      {"not a url", "Invalid URL: relative URL without a base"},
      {"https://quorlan.example:99999/", "Invalid URL: invalid port number"},
      {"http://quorlan.example/connect/authorize", "Only https URLs are allowed"},
      {"file:///etc/passwd", "Only https URLs are allowed"},
      {"https://other.example/quorlan.example/?h=quorlan.example", authority},
      {"https://quorlan.example.other.example/", authority},
      {"https://api.quorlan.example/", authority},
      {"https://quorlan.example@other.example/", authority},
      {"https://127.0.0.1/", authority},
      {"https://quorlan.example/?a=$x", "Refusing to open URL containing unsafe character '$'"},
      {"https://quorlan.example/?a='x", "Refusing to open URL containing unsafe character '''"},
      {"https://quorlan.example/?a=1\nb", "Refusing to open URL containing unsafe character '\n'"},
      {"https://quorlan.example/#`id`", "Refusing to open URL containing unsafe character '`'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto checked = check_signin_url(c.url);
    EXPECT_EQ(checked ? "ok" : checked.error().message(), c.expected);
  }
}

TEST(SigninUrl, RefusedAddressTouchesNeitherFlagNorBrowser) {
  FakeBrowser browser;
  for (const char* url : {"http://quorlan.example/", "https://other.example/", "https://quorlan.example/?a=$"}) {
    SCOPED_TRACE(url);
    // An attempt that gets going clears this flag, so finding it still set proves that the refusal
    // came earlier.
    signin_cancel_flag = true;
    EXPECT_FALSE(call_oidc_login(url, 300).ok());
    EXPECT_TRUE(signin_cancel_flag.load());
  }
  // Gives a wrongly started browser time to leave its record before the check that there is none.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(browser.launched());
}

TEST(OidcCancelCallback, SetsTheFlagAndAnswersNull) {
  signin_cancel_flag = false;
  call_oidc_cancel_callback();
  EXPECT_TRUE(signin_cancel_flag.load());
}

// Every test here binds 127.0.0.1:19847. When something else holds the port
// they skip rather than fail.
class CallbackListener : public ::testing::Test {
protected:
  void SetUp() override {
    if (!port_is_free()) GTEST_SKIP() << "127.0.0.1:19847 is in use by another program";
    signin_cancel_flag = false;
  }
  // Whatever way an attempt ended, it left the port free.
  void TearDown() override {
    // TearDown runs for skipped tests too, and there the port is still held by the other program.
    if (!IsSkipped()) {
      EXPECT_TRUE(port_is_free());
    }
  }

  static std::future<Result<Json>> start(std::string url, std::uint64_t timeout_secs) {
    // The lambda copies the address because the thread may outlive the caller's argument. The
    // future waits for the thread when destroyed, so a FakeBrowser declared before it keeps its
    // PATH in place until the attempt has ended.
    return std::async(std::launch::async, [=] { return call_oidc_login(url, timeout_secs); });
  }
};

TEST_F(CallbackListener, CallbackAnswersItsAddressAndShowsTheSuccessPage) {
  FakeBrowser browser;
  auto attempt = start(kAuthorize, 300);
  // A count of 1 shows that the address arrived as a single argument, not split at its "&"
  // characters.
  EXPECT_EQ(browser.launched_with(), "1\n" + kAuthorize + "\n");

  // The escapes and the plus sign must come back exactly as sent: the answer holds the raw target,
  // not a decoded one.
  const std::string target = "/callback?code=a%2Fb+c&state=s%20t&iss=https%3A%2F%2Fquorlan.example";
  EXPECT_EQ(browser_get(target), http_response("200 OK", "text/html; charset=utf-8", login_success_page));
  auto answer = attempt.get();
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  EXPECT_EQ(answer->dump(), Json({{"url", "http://127.0.0.1:19847" + target}}).dump());
}

TEST(LoginSuccessPage, HasItsTexts) {
  const std::string page(login_success_page);
  for (const char* text : {"<!DOCTYPE html>", "<meta charset=\"utf-8\">", "<title>Vanto Desktop Command</title>",
                           "<h1>✅ Login successful</h1>",
                           "<p class=\"sub\">You can close this tab and return to Vanto Desktop Command.</p>",
                           "<p class=\"sub\">Du kan lukke denne fanen og gå tilbake til Vanto Desktop Command.</p>",
                           "font-family:-apple-system,Segoe UI,sans-serif", "setTimeout(()=>window.close(),2000)"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

TEST_F(CallbackListener, OtherPathsGetNotFoundAndTheWaitGoesOn) {
  FakeBrowser browser;
  auto attempt = start(kAuthorize, 300);
  const auto not_found = http_response("404 Not Found", "text/plain; charset=UTF-8", "Not found");
  // These miss the prefix in different ways: by letter case, by one missing byte, or by not
  // standing at the start.
  for (const char* target : {"/", "/favicon.ico", "/Callback?code=x", "/callbac", "/x/callback"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(browser_get(target), not_found);
  }
  // Any path that begins with the nine bytes counts.
  EXPECT_EQ(browser_get("/callbackish/x?code=1").substr(0, 15), "HTTP/1.1 200 OK");
  auto answer = attempt.get();
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  EXPECT_EQ((*answer)["url"], "http://127.0.0.1:19847/callbackish/x?code=1");
}

TEST_F(CallbackListener, SilentAndSlowConnectionsDoNotHoldUpTheCallback) {
  FakeBrowser browser;
  auto attempt = start(kAuthorize, 300);
  // Browsers open spare connections that send nothing.
  int idle = connect_to_listener();
  // This request never ends its headers, so its code must not be taken for the callback. Both this
  // and the idle connection stay open until the attempt is over.
  int partial = connect_to_listener();
  send_text(partial, "GET /callback?code=from-the-part");
  int callback = connect_to_listener();
  // The request is cut inside a header and finished 300 ms later, so the listener has to gather
  // the pieces of each connection.
  send_text(callback, "GET /callback?code=1 HTTP/1.1\r\nHost: 127.0.0.1");
  std::this_thread::sleep_for(300ms);
  send_text(callback, ":19847\r\n\r\n");
  EXPECT_EQ(read_to_end(callback).substr(0, 15), "HTTP/1.1 200 OK");
  auto answer = attempt.get();
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  EXPECT_EQ((*answer)["url"], "http://127.0.0.1:19847/callback?code=1");
  close(idle);
  close(partial);
}

TEST_F(CallbackListener, DeadlineEndsTheWait) {
  struct Case {
    std::uint64_t timeout_secs;
    std::chrono::milliseconds at_least, below;
  };
  // Zero seconds ends the wait at once but still opens the browser. The upper bounds leave half a
  // second for slow machines.
  for (const Case& c : {Case{0, 0ms, 500ms}, Case{1, 1000ms, 1500ms}}) {
    SCOPED_TRACE(c.timeout_secs);
    FakeBrowser browser;
    auto started = Clock::now();
    EXPECT_EQ(error_of(call_oidc_login(kAuthorize, c.timeout_secs)), "OIDC callback timed out");
    auto took = Clock::now() - started;
    EXPECT_GE(took, c.at_least);
    EXPECT_LT(took, c.below);
    EXPECT_EQ(browser.launched_with(), "1\n" + kAuthorize + "\n");  // started all the same
  }
}

TEST_F(CallbackListener, CancelEndsTheWaitWithinASecond) {
  // The largest timeout cannot simply be added to the current time, as the sum would overflow; the
  // wait must still last until the cancel.
  for (std::uint64_t timeout_secs : {std::uint64_t{300}, std::numeric_limits<std::uint64_t>::max()}) {
    SCOPED_TRACE(timeout_secs);
    FakeBrowser browser;
    auto attempt = start(kAuthorize, timeout_secs);
    // A cancel that came before the attempt cleared the flag would be lost, so the test waits for
    // the launch and a little longer.
    browser.launched_with();
    std::this_thread::sleep_for(300ms);
    call_oidc_cancel_callback();
    auto cancelled = Clock::now();
    ASSERT_EQ(attempt.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(error_of(attempt.get()), "OIDC callback cancelled by user");
    EXPECT_LT(Clock::now() - cancelled, 1s);
  }
}

TEST_F(CallbackListener, CancelWithNoAttemptWaitingIsClearedByTheNext) {
  FakeBrowser browser;
  call_oidc_cancel_callback();
  auto attempt = start(kAuthorize, 300);
  browser.launched_with();
  // A cancel left over from before would end the wait in this time, and browser_get would then
  // find no listener.
  std::this_thread::sleep_for(500ms);  // a few wait slices
  EXPECT_EQ(browser_get("/callback?code=1").substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_TRUE(attempt.get().ok());
}

TEST_F(CallbackListener, PortHeldElsewhereFailsWithTheSystemText) {
  FakeBrowser browser;
  {
    // The holder lives in its own block so that the port is free again when TearDown checks it.
    auto holder = CallbackServer::bind(kCallbackPort);
    ASSERT_TRUE(holder.ok());
    signin_cancel_flag = true;
    EXPECT_EQ(error_of(call_oidc_login(kAuthorize, 300)),
              "Failed to bind 127.0.0.1:19847: Address already in use (os error 98)");
    EXPECT_FALSE(signin_cancel_flag.load()) << "the flag is cleared before the bind";
  }
}

TEST_F(CallbackListener, BrowserThatCannotStartFailsAndFreesThePort) {
  // The folder on PATH is empty, so the launch fails with "not found"; TearDown then checks that
  // the port was released.
  FakeBrowser missing(false);
  EXPECT_EQ(error_of(call_oidc_login(kAuthorize, 300)), "Failed to open browser: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tvk::signin
