/*
 * Runs update downloads against a scripted HTTPS server on loopback and checks the body or the
 * exact kind of error that comes back. The URLs name public.example, a host in the test
 * certificate, while the transport sends the connection to the local server. A small helper turns
 * the callback interface into a blocking call, so each test reads from top to bottom.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "net/update_download.h"
#include "test_https_server.h"

namespace tvk::net {
namespace {

using testing::RecordedRequest;
using testing::Scripted;
using testing::TestHttpsServer;

Transport to(const TestHttpsServer& server) {
  Transport t;
  t.connect_to = server.address();
  t.extra_ca_file = TestHttpsServer::ca_file();
  // Keeps proxy settings on the machine from leading the request away from the local server.
  t.use_proxy = false;
  return t;
}

Result<std::string> download(const Transport& transport, const std::string& url,
                             std::chrono::milliseconds idle = kUpdateIdleLimit) {
  // The callback holds a reference to this local promise, which works because the function waits
  // for the result before it returns. The callback has to come exactly once: without it the wait
  // never ends, and a second set_value would throw.
  std::promise<Result<std::string>> got;
  start_update_download(transport, url, [&](Result<std::string> r) { got.set_value(std::move(r)); }, idle);
  return got.get_future().get();
}

// A code without a standard phrase keeps its number, so 599 and 299 can still be told apart in a
// message.
TEST(UpdateDownload, StatusTextUsesStandardReasonPhrases) {
  struct Case {
    long status;
    const char* text;
  } cases[] = {{404, "404 Not Found"},
               {500, "500 Internal Server Error"},
               {403, "403 Forbidden"},
               {429, "429 Too Many Requests"},
               {599, "599 <unknown status code>"},
               {299, "299 <unknown status code>"}};
  for (const auto& c : cases) EXPECT_EQ(status_text(c.status), c.text);
}

TEST(UpdateDownload, ReturnsTheWholeBodyOfOneGet) {
  TestHttpsServer server([](const RecordedRequest&) {
    Scripted s;
    s.pieces = {"MZ", std::string(100000, 'x'), "end"};
    s.chunked = true;
    return s;
  });
  auto body = download(to(server), "https://public.example/setup.exe");
  ASSERT_TRUE(body) << body.error().message();
  // 2 + 100000 + 3 bytes: the chunks are joined without their framing.
  EXPECT_EQ(body->size(), 100005u);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].target, "/setup.exe");
}

TEST(UpdateDownload, FailuresCarryTheirTexts) {
  // The target picks the answer, so one server covers every row as well as the redirect below.
  TestHttpsServer server([](const RecordedRequest& r) {
    Scripted s;
    if (r.target == "/missing") s.status = 404;
    if (r.target == "/odd") s.status = 599;
    if (r.target == "/plain") {
      s.status = 302;
      s.headers = {{"Location", "http://public.example/setup.exe"}};
    }
    s.pieces = {"nope"};
    return s;
  });
  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {"https://public.example/missing", "download failed: HTTP 404 Not Found"},
      {"https://public.example/odd", "download failed: HTTP 599 <unknown status code>"},
      {"http://public.example/setup.exe", "download failed: only https addresses are accepted"},
      {"not a url", "download failed: only https addresses are accepted"},
  };
  for (const auto& c : cases) {
    auto body = download(to(server), c.url);
    ASSERT_FALSE(body) << c.url;
    EXPECT_EQ(body.error().message(), c.error);
  }
  // A redirect to plain http is not followed.
  auto redirected = download(to(server), "https://public.example/plain");
  ASSERT_FALSE(redirected);
  EXPECT_TRUE(redirected.error().message().starts_with("download failed: ")) << redirected.error().message();
  // /missing, /odd and /plain. The two refused addresses and the redirect's destination never
  // reached the server.
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST(UpdateDownload, UnsentRequestAndStalledBodyAreFailedDownloads) {
  Transport nowhere;
  // Relies on nothing listening on port 1, so the connection fails before a request can be sent.
  nowhere.connect_to = "127.0.0.1:1";
  nowhere.use_proxy = false;
  auto unsent = download(nowhere, "https://public.example/setup.exe");
  ASSERT_FALSE(unsent);
  EXPECT_TRUE(unsent.error().message().starts_with("download failed: ")) << unsent.error().message();

  TestHttpsServer server([](const RecordedRequest&) {
    Scripted s;
    // The header promises 9 bytes, but only "first" comes at once. The 1500 ms pause then outlasts
    // the 300 ms idle limit passed below, so the download fails between the pieces.
    s.pieces = {"first", "late"};
    s.gap = std::chrono::milliseconds(1500);
    return s;
  });
  auto stalled = download(to(server), "https://public.example/setup.exe", std::chrono::milliseconds(300));
  ASSERT_FALSE(stalled);
  EXPECT_TRUE(stalled.error().message().starts_with("download failed: no data received")) << stalled.error().message();

  TestHttpsServer cut([](const RecordedRequest&) {
    Scripted s;
    s.pieces = {"partial"};
    s.chunked = true;
    // Without the closing chunk the body is known to be incomplete, so the download must fail and
    // not return "partial". The text differs from the one for a request that was never answered.
    s.drop = true;
    return s;
  });
  auto broken = download(to(cut), "https://public.example/setup.exe");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().message().starts_with("download read failed: ")) << broken.error().message();
}

}  // namespace
}  // namespace tvk::net
