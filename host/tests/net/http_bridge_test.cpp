/*
 * Runs the bridge's HTTP calls against servers on loopback inside the test process and checks both
 * ends: the JSON or error text the caller gets, and the requests and connections the server
 * recorded. A Scripted answer tells the TLS server what to send, and a Transport steers the
 * connection there while the URL keeps its public name. http_request and upload_attachment are
 * held to approved hosts, fetch_public_url to public addresses. Two further peers, a listener that
 * never answers and a CONNECT proxy, run threads of their own, which are joined before their
 * listening sockets close.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/http_bridge.h"
#include "product.h"
#include "test_https_server.h"

namespace tvk::net {
namespace {

using testing::accept_until;
using testing::listen_on_loopback;
using testing::RecordedRequest;
using testing::Scripted;
using testing::TestHttpsServer;

// A complete text answer in one piece; tests change single fields of it where they need more.
Scripted ok_text(std::string body) {
  Scripted s;
  s.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  s.pieces = {std::move(body)};
  return s;
}

// Every allow-listed name reaches the test server, which the test CA vouches for.
Transport to(const TestHttpsServer& server) {
  Transport t;
  t.connect_to = server.address();
  t.extra_ca_file = TestHttpsServer::ca_file();
  // A proxy named in the environment would otherwise be able to take the connection away from the
  // test server.
  t.use_proxy = false;
  return t;
}

ApiRequest request(std::string url, std::string method, HeaderList headers = {},
                   std::optional<std::string> body = std::nullopt) {
  return ApiRequest{std::move(url), std::move(method), std::move(headers), std::move(body)};
}

TEST(HttpRequest, SendsTheMappedMethodHeadersAndBody) {
  TestHttpsServer server([](const RecordedRequest&) { return ok_text("fine"); });
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::string wire;
  };
  // The page's method is matched in any case. Only post, put, patch and delete have a mapping in
  // these rows; HEAD, options and the empty method go out as GET.
  const Case cases[] = {
      {"post", std::nullopt, "POST"}, {"post", "{\"a\":1}", "POST"}, {"patch", "x", "PATCH"},
      {"put", std::nullopt, "PUT"},   {"Delete", std::nullopt, "DELETE"}, {"Get", std::nullopt, "GET"},
      {"HEAD", std::nullopt, "GET"},  {"", std::nullopt, "GET"},          {"options", std::nullopt, "GET"},
      {"po\xC5\xBFt", std::nullopt, "POST"},  // long s upper-cases to S
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // X-One and x-one are two entries of the list, and both must arrive with their own spelling
    // and value instead of being merged.
    auto result = http_request(to(server), request("https://api.openai.com/v1/x?y=1", c.method,
                                                   {{"X-One", "1"}, {"x-one", "2"}, {"Empty", ""}}, c.body));
    ASSERT_TRUE(result.ok()) << result.error().message();
    // The comparison is on the dumped text, so the order of the keys counts as well as their
    // values.
    EXPECT_EQ(result->dump(), R"({"status":200,"body":"fine","headers":{"content-type":"text/plain; charset=utf-8","content-length":"4","connection":"close"}})");
    auto seen = server.requests().back();
    EXPECT_EQ(seen.method, c.wire);
    EXPECT_EQ(seen.target, "/v1/x?y=1");
    EXPECT_EQ(seen.body, c.body.value_or(""));
    EXPECT_EQ(seen.header("host"), "api.openai.com");
    // The server's header() gives "<absent>" for a header that was not sent, so an empty string
    // shows that the empty header did go out.
    EXPECT_EQ(seen.header("empty"), "");
    int ones = 0;
    for (const auto& [name, value] : seen.headers) ones += (name == "X-One" && value == "1") || (name == "x-one" && value == "2");
    EXPECT_EQ(ones, 2);
    EXPECT_FALSE(seen.has_header("content-type"));  // the page sets its own
    EXPECT_FALSE(seen.has_header("expect"));
  }
}

TEST(HttpRequest, SendsALargeBodyWithoutExpectAndWithThePagesContentType) {
  TestHttpsServer server([](const RecordedRequest&) { return ok_text(""); });
  // libcurl adds "Expect: 100-continue" to large uploads by itself; 2 MiB is enough to bring that
  // out if it is not switched off.
  std::string big(2 * 1024 * 1024, 'b');
  auto result = http_request(to(server), request("https://api.anthropic.com/v1/messages", "POST",
                                                 {{"Content-Type", "application/json"}}, big));
  ASSERT_TRUE(result.ok()) << result.error().message();
  auto seen = server.requests().back();
  EXPECT_EQ(seen.body.size(), big.size());
  EXPECT_FALSE(seen.has_header("expect"));
  EXPECT_EQ(seen.header("content-type"), "application/json");
}

TEST(HttpRequest, RefusesAnUnapprovedHostWithoutConnecting) {
  TestHttpsServer server([](const RecordedRequest&) { return ok_text(""); });
  // Each address comes close to an approved one: another host, plain http, a trailing dot, an
  // approved name used only as user info before the real host, and a subdomain.
  for (const char* url : {"https://evil.example/", "http://api.openai.com/", "https://api.openai.com./",
                          "https://api.openai.com@evil.example/", "https://x.api.openai.com/"}) {
    SCOPED_TRACE(url);
    auto result = http_request(to(server), request(url, "GET"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), std::string("Refusing request to unapproved host: ") + url);
  }
  // The transport would lead even the refused names to this server, so a count of zero shows that
  // the refusal came before any connection.
  EXPECT_EQ(server.connections(), 0);
}

TEST(HttpRequest, RefusesHeaderInjectionBeforeSending) {
  TestHttpsServer server([](const RecordedRequest&) { return ok_text(""); });
  // A line break in a value or name could start a header of its own on the wire. Names must also
  // be non-empty and free of spaces.
  const std::pair<HeaderList, std::string> cases[] = {
      {{{"X-A", "v\r\nX-Injected: 1"}}, "invalid HTTP header value"},
      {{{"X-A", "v\nw"}}, "invalid HTTP header value"},
      {{{"X-A\r\nX-B", "v"}}, "invalid HTTP header name"},
      {{{"Bad Name", "v"}}, "invalid HTTP header name"},
      {{{"", "v"}}, "invalid HTTP header name"},
  };
  for (const auto& [headers, problem] : cases) {
    SCOPED_TRACE(problem);
    auto result = http_request(to(server), request("https://api.openai.com/v1", "post", headers));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(),
              "Request failed: " + problem + " (url: https://api.openai.com/v1, method: post)");
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST(HttpRequest, NamesTheUrlAndMethodAsSentWhenSendingFails) {
  Transport nowhere;
  // Nothing is expected to listen on port 1, so the connection fails at once.
  nowhere.connect_to = "127.0.0.1:1";
  nowhere.use_proxy = false;
  auto result = http_request(nowhere, request("https://API.openai.com/v1", "get"));
  ASSERT_FALSE(result.ok());
  const auto& text = result.error().message();
  // The reason in the middle comes from the network layer and is left open; only the frame around
  // it is fixed. The URL keeps the capitals in which it was passed.
  EXPECT_EQ(text.rfind("Request failed: ", 0), 0u) << text;
  EXPECT_NE(text.find(" (url: https://API.openai.com/v1, method: get)"), std::string::npos) << text;
}

TEST(HttpRequest, FiltersResponseHeaders) {
  TestHttpsServer server([](const RecordedRequest&) {
    Scripted s = ok_text("x");
    // A repeated name keeps its last usable value, so "b=2" replaces "a=1". A value with bytes
    // outside ASCII or with the control character 0x7F is dropped, which is why the second X-Kept
    // leaves "first" standing. A tab is allowed.
    s.headers = {{"Set-Cookie", "a=1"},          {"Set-Cookie", "b=2"},
                 {"X-Tab", "one\ttwo"},          {"X-Latin", "caf\xE9"},
                 {"X-Kept", "first"},            {"X-Kept", "l\xC3\xA4st"},
                 {"X-Del", "a\x7F" "b"},          {"X-Mixed-Case", "v"}};
    return s;
  });
  auto result = http_request(to(server), request("https://api.mistral.ai/v1", "GET"));
  ASSERT_TRUE(result.ok()) << result.error().message();
  const auto& headers = (*result)["headers"];
  EXPECT_EQ(headers["set-cookie"], "b=2");
  EXPECT_EQ(headers["x-tab"], "one\ttwo");
  EXPECT_FALSE(headers.contains("x-latin"));
  EXPECT_EQ(headers["x-kept"], "first");
  EXPECT_FALSE(headers.contains("x-del"));
  EXPECT_EQ(headers["x-mixed-case"], "v");
}

TEST(HttpRequest, DecodesTheBodyByItsCharsetAndReturnsErrorStatuses) {
  struct Case {
    int status;
    std::string content_type, bytes, text;
  };
  // The named charset decides how bytes become UTF-8: 0xE9 is é in ISO-8859-1, and 0x93 is a curly
  // quote in windows-1252. Without a charset the text is read as UTF-8, so a lone 0xE9 turns into
  // U+FFFD, and a leading byte order mark is removed. The 404 and 500 rows still give an ok result
  // that carries the status.
  const Case cases[] = {
      {200, "text/html; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {200, "text/html; charset=windows-1252", "\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},
      {200, "text/plain", "caf\xE9", "caf\xEF\xBF\xBD"},
      {200, "text/plain; charset=utf-8", "\xEF\xBB\xBFhi", "hi"},
      {404, "text/plain", "no such page", "no such page"},
      {500, "text/html; charset=latin1", "\xE9rror", "\xC3\xA9rror"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content_type);
    TestHttpsServer server([&](const RecordedRequest&) {
      Scripted s;
      s.status = c.status;
      s.headers = {{"Content-Type", c.content_type}};
      s.pieces = {c.bytes};
      return s;
    });
    auto result = http_request(to(server), request("https://api.openai.com/", "GET"));
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ((*result)["status"], c.status);
    EXPECT_EQ((*result)["body"], c.text);
  }
}

// A server that sends /hop/N on as a redirect chain and answers at the end.
Scripted redirect_chain(const RecordedRequest& r, int hops, int status, std::string final_host = {}) {
  if (r.target.rfind("/hop/", 0) == 0) {
    int n = std::stoi(r.target.substr(5));
    // With hops at 10, /hop/0 to /hop/9 each redirect and /hop/10 answers.
    if (n < hops) {
      Scripted s;
      s.status = status;
      // Only the last hop names final_host, as an absolute URL; the earlier ones stay relative and
      // so on the host that was asked.
      std::string next = n + 1 == hops && !final_host.empty()
                             ? "https://" + final_host + "/hop/" + std::to_string(n + 1)
                             : "/hop/" + std::to_string(n + 1);
      s.headers = {{"Location", next}, {"Set-Cookie", "from-redirect=1"}};
      s.pieces = {"moved"};
      return s;
    }
  }
  return ok_text("arrived via " + r.method + " " + r.target);
}

TEST(HttpRequest, FollowsUpToTenRedirects) {
  // Ten redirects mean eleven requests and still succeed; the eleventh redirect is the one that
  // fails.
  for (int hops : {10, 11}) {
    SCOPED_TRACE(hops);
    TestHttpsServer server([&](const RecordedRequest& r) { return redirect_chain(r, hops, 302); });
    auto result = http_request(to(server), request("https://api.openai.com/hop/0", "GET"));
    if (hops == 10) {
      ASSERT_TRUE(result.ok()) << result.error().message();
      EXPECT_EQ((*result)["body"], "arrived via GET /hop/10");
      EXPECT_FALSE((*result)["headers"].contains("set-cookie"));  // only the final response's
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message(),
                "Request failed: too many redirects (url: https://api.openai.com/hop/0, method: GET)");
    }
  }
}

TEST(HttpRequest, RedirectsChangeMethodAndBodyAsBrowsersDo) {
  struct Case {
    int status;
    std::string method, body;
  };
  // 301, 302 and 303 turn the POST into a GET without a body, while 307 and 308 repeat both method
  // and body.
  for (const auto& c : {Case{301, "GET", ""}, Case{302, "GET", ""}, Case{303, "GET", ""},
                        Case{307, "POST", "payload"}, Case{308, "POST", "payload"}}) {
    SCOPED_TRACE(c.status);
    TestHttpsServer server([&](const RecordedRequest& r) { return redirect_chain(r, 1, c.status); });
    auto result = http_request(to(server), request("https://api.openai.com/hop/0", "POST",
                                                   {{"Content-Type", "text/plain"}}, "payload"));
    ASSERT_TRUE(result.ok()) << result.error().message();
    auto seen = server.requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.body);
    // The Content-Type describes the body, so it has to go when the body goes.
    EXPECT_EQ(seen.has_header("content-type"), c.status >= 307);
  }
}

TEST(HttpRequest, DropsCredentialsWhenARedirectChangesHost) {
  // The first host repeats the one in the request and the second differs. Both lead to the same
  // test server, so the recorded request shows what was sent on to each.
  for (const std::string& final_host : {std::string("api.openai.com"), std::string("api.mistral.ai")}) {
    SCOPED_TRACE(final_host);
    TestHttpsServer server([&](const RecordedRequest& r) { return redirect_chain(r, 1, 302, final_host); });
    auto result = http_request(
        to(server), request("https://api.openai.com/hop/0", "GET",
                            {{"Authorization", "Bearer t"}, {"Cookie", "c=1"}, {"Proxy-Authorization", "p"},
                             {"X-Api-Key", "k"}, {"x-goog-api-key", "g"}, {"X-Other", "o"}}));
    ASSERT_TRUE(result.ok()) << result.error().message();
    auto seen = server.requests().back();
    bool same_host = final_host == "api.openai.com";
    EXPECT_EQ(seen.header("host"), final_host);
    for (const char* name : {"authorization", "cookie", "proxy-authorization", "x-api-key", "x-goog-api-key"})
      EXPECT_EQ(seen.has_header(name), same_host) << name;
    // A header that carries no credentials follows the redirect in both cases.
    EXPECT_EQ(seen.header("x-other"), "o");
  }
}

TEST(HttpRequest, RefusesARedirectToAnUnapprovedHost) {
  // A redirect target has to pass the same kind of test as a first address, so another scheme, a
  // bare IP address and a name hidden behind user info are refused too.
  for (const char* target : {"https://evil.example/", "http://api.openai.com/", "https://127.0.0.1/",
                             "https://api.openai.com@evil.example/", "javascript:alert(1)"}) {
    SCOPED_TRACE(target);
    TestHttpsServer server([&](const RecordedRequest&) {
      Scripted s;
      s.status = 302;
      s.headers = {{"Location", target}};
      return s;
    });
    auto result = http_request(to(server), request("https://api.openai.com/a", "GET"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message().rfind("Request failed: redirect to a refused address: ", 0), 0u)
        << result.error().message();
    // The one connection is the first request; following the redirect would have led back to this
    // server and shown up as a second.
    EXPECT_EQ(server.connections(), 1);
  }
}

// Calls to one host share a kept connection; where the server closes each
// one, the next handshake resumes the TLS session.
TEST(HttpRequest, ReusesConnectionsAndTlsSessions) {
  TestHttpsServer kept([](const RecordedRequest&) {
    Scripted s = ok_text("kept");
    s.keep_alive = true;
    return s;
  });
  for (int i = 0; i < 12; ++i) {
    // GET and POST take turns, so a method or body left over from the call before would show on
    // the shared connection.
    auto result = i % 2 ? http_request(to(kept), request("https://api.openai.com/a", "POST", {}, "{}"))
                        : http_request(to(kept), request("https://api.openai.com/b", "GET"));
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ((*result)["body"], "kept");
  }
  EXPECT_EQ(kept.requests().size(), 12u);
  EXPECT_EQ(kept.connections(), 1);

  TestHttpsServer closing([](const RecordedRequest&) { return ok_text("closed"); });
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(http_request(to(closing), request("https://api.openai.com/c", "GET")).ok());
  EXPECT_EQ(closing.connections(), 4);
  // The first of the four handshakes has no session to resume; the other three do.
  EXPECT_EQ(closing.resumed(), 3);
}

TEST(UploadAttachment, PostsOnePartNamedFile) {
  TestHttpsServer server([](const RecordedRequest&) { return ok_text("{\"id\":\"f1\"}"); });
  struct Case {
    std::string token, filename, disposition_name;
  };
  // In the last file name the quote, CR and LF would break out of the part's header, so they are
  // sent as %22, %0D and %0A and the whole name stays inside its quotes.
  for (const auto& c : {Case{"", "a.png", "\"a.png\""}, Case{"tok", "notes.txt", "\"notes.txt\""},
                        Case{"tok", "x\"\r\nX-Evil: 1.txt", "\"x%22%0D%0AX-Evil: 1.txt\""}}) {
    SCOPED_TRACE(c.filename);
    UploadAttachmentArgs args{"https://" + std::string(product::kApiHost) + "/api/files", c.token, c.filename,
                              {0x00, 0xFF, 0x41}};
    auto result = upload_attachment(to(server), args);
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ((*result)["body"], "{\"id\":\"f1\"}");
    auto seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("authorization"), c.token.empty() ? "<absent>" : "Bearer " + c.token);
    // The client chooses the boundary, so it is read back from the header; 9 is the length of
    // "boundary=".
    std::string boundary = seen.header("content-type").substr(seen.header("content-type").find("boundary=") + 9);
    // The whole body is compared, so the part may carry no header besides its Content-Disposition.
    // The three file bytes need an explicit length because the first one is zero.
    std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=" +
                           c.disposition_name + "\r\n\r\n" + std::string("\x00\xFF\x41", 3) + "\r\n--" +
                           boundary + "--\r\n";
    EXPECT_EQ(seen.body, expected);
  }
}

TEST(UploadAttachment, RefusesAnUnapprovedHost) {
  // A default transport will do, as the host is refused before any connection is tried.
  auto result = upload_attachment(Transport{}, UploadAttachmentArgs{"https://evil.example/up", "", "a", {}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "Refusing request to unapproved host: https://evil.example/up");
}

// fetch_public_url's tests reach the server under a public-looking name;
// the guard lets exactly that loopback port through.
Transport public_name_for(const TestHttpsServer& server) {
  Transport t;
  // Each entry reads name:port:address and answers the lookup for that name and port only, so the
  // port has to be in the URL as well.
  t.resolve = {"public.example:" + std::to_string(server.port()) + ":127.0.0.1",
               "other.example:" + std::to_string(server.port()) + ":127.0.0.1"};
  t.extra_ca_file = TestHttpsServer::ca_file();
  int port = server.port();
  // The address arrives in network byte order. IPv6, another port or another address is refused,
  // so a redirect elsewhere on loopback still fails. The port is captured by value, which leaves
  // the check independent of the server object.
  t.address_allowed = [port](const sockaddr* sa, socklen_t) {
    if (sa->sa_family != AF_INET) return false;
    auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    return ntohl(in->sin_addr.s_addr) == INADDR_LOOPBACK && ntohs(in->sin_port) == port;
  };
  return t;
}

std::string public_url(const TestHttpsServer& server, std::string path = "/") {
  return "https://public.example:" + std::to_string(server.port()) + path;
}

TEST(FetchPublicUrl, AdmitsABodyUpToTheLimit) {
  // The limit itself is admitted and one byte more is not: 10485760 bytes pass, 10485761 fail.
  for (std::size_t size : {kPublicFetchLimit, kPublicFetchLimit + 1}) {
    SCOPED_TRACE(size);
    TestHttpsServer server([&](const RecordedRequest&) { return ok_text(std::string(size, 'z')); });
    auto result = fetch_public_url(public_name_for(server), public_url(server));
    if (size == kPublicFetchLimit) {
      ASSERT_TRUE(result.ok()) << result.error().message();
      EXPECT_EQ((*result)["body"].get<std::string>().size(), size);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message(), "Response too large (10485761 bytes, limit 10485760)");
    }
  }
}

TEST(FetchPublicUrl, DecodesAsUtf8WhateverTheCharsetAndSendsNoHeadersOfItsOwn) {
  TestHttpsServer server([](const RecordedRequest&) {
    Scripted s;
    s.headers = {{"Content-Type", "text/html; charset=ISO-8859-1"}};
    s.pieces = {"\xEF\xBB\xBF" "caf\xE9"};
    return s;
  });
  auto result = fetch_public_url(public_name_for(server), public_url(server, "/page"));
  ASSERT_TRUE(result.ok()) << result.error().message();
  // Unlike http_request, this call ignores the charset in the header: 0xE9 becomes U+FFFD and not
  // é, and the byte order mark stays in the text.
  EXPECT_EQ((*result)["body"], "\xEF\xBB\xBF" "caf\xEF\xBF\xBD");
  auto seen = server.requests().back();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_FALSE(seen.has_header("authorization"));
}

// Every public fetch connects anew, so every connection passes the address
// check; none is left open for the next call.
TEST(FetchPublicUrl, NeverReusesAConnection) {
  TestHttpsServer server([](const RecordedRequest&) {
    Scripted s = ok_text("page");
    s.keep_alive = true;
    return s;
  });
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fetch_public_url(public_name_for(server), public_url(server)).ok());
  // The server offers to keep the connection open, so three connections for three calls are the
  // client's own doing.
  EXPECT_EQ(server.connections(), 3);
}

TEST(FetchPublicUrl, RefusesNonPublicUrlsWithoutConnecting) {
  TestHttpsServer server([](const RecordedRequest&) { return ok_text(""); });
  for (const std::string& url : std::vector<std::string>{"https://localhost/", "https://127.0.0.1/", "https://2130706433/",
                                "https://0x7f000001/", "https://0177.0.0.1/", "https://127.1/",
                                "https://[::1]/", "https://10.0.0.1/", "https://printer.local/",
                                "http://" + server.address() + "/"}) {
    SCOPED_TRACE(url);
    auto result = fetch_public_url(public_name_for(server), url);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "URL must be a public https address (no localhost, no private IPs)");
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST(FetchPublicUrl, RefusesNamesAndLiteralsThatConnectToNonPublicAddresses) {
  TestHttpsServer server([](const RecordedRequest&) { return ok_text(""); });
  std::string port = std::to_string(server.port());
  Transport rebinding;  // the real guard, and a name that resolves to loopback
  rebinding.resolve = {"public.example:" + port + ":127.0.0.1", "mapped.example:" + port + ":::ffff:127.0.0.1"};
  for (const std::string& url : std::vector<std::string>{"https://public.example:" + port + "/", "https://localhost.:" + port + "/",
                                "https://[fd00::1]:" + port + "/", "https://[fe80::1]:" + port + "/",
                                "https://[::ffff:127.0.0.1]:" + port + "/", "https://100.64.0.1:" + port + "/",
                                "https://mapped.example:" + port + "/"}) {
    SCOPED_TRACE(url);
    auto result = fetch_public_url(rebinding, url);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message().rfind("Request failed: ", 0), 0u) << result.error().message();
  }
  // For a name, the error gives the address it resolved to, so the reason for the refusal can be
  // seen.
  auto named = fetch_public_url(rebinding, "https://public.example:" + port + "/");
  EXPECT_EQ(named.error().message(), "Request failed: refused to connect to non-public address 127.0.0.1");
  EXPECT_EQ(server.connections(), 0);
}

TEST(FetchPublicUrl, RefusesRedirectsToNonPublicAddresses) {
  // This server must stay untouched; most of the locations below point at its port.
  TestHttpsServer target([](const RecordedRequest&) { return ok_text("secret"); });
  std::string port = std::to_string(target.port());
  for (const std::string& location : std::vector<std::string>{"https://127.0.0.1:" + port + "/", "https://[::1]:" + port + "/",
                                     "https://2130706433:" + port + "/", "http://other.example/",
                                     "https://169.254.169.254/latest/meta-data"}) {
    SCOPED_TRACE(location);
    TestHttpsServer server([&](const RecordedRequest&) {
      Scripted s;
      s.status = 302;
      s.headers = {{"Location", location}};
      return s;
    });
    auto result = fetch_public_url(public_name_for(server), public_url(server));
    ASSERT_FALSE(result.ok());
    // The location is repeated as the server sent it, also where it spells the address as a
    // number.
    EXPECT_EQ(result.error().message(), "Request failed: redirect to a refused address: " + location);
  }
  EXPECT_EQ(target.connections(), 0);
}

TEST(FetchPublicUrl, FollowsARedirectToAPublicAddress) {
  TestHttpsServer server([](const RecordedRequest& r) {
    if (r.target == "/start") {
      Scripted s;
      s.status = 301;
      // A location that starts with // takes over the scheme of the page, here https. The port is
      // cut from the Host header, after its colon, so that the redirect comes back to this same
      // server under the other name.
      s.headers = {{"Location", "//other.example:" + r.header("host").substr(r.header("host").find(':') + 1) + "/end"}};
      return s;
    }
    return ok_text("end at " + r.header("host"));
  });
  auto result = fetch_public_url(public_name_for(server), public_url(server, "/start"));
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ((*result)["body"], "end at other.example:" + std::to_string(server.port()));
}

TEST(HttpRequest, RefusesABodyOverTheLimit) {
  struct Case {
    const char* name;
    std::size_t size;
    bool chunked;
    std::string error;  // empty: answered
  };
  // An announced length is known in full before the body arrives, so the exact size can be named:
  // 64 MiB plus one byte.
  const std::string over = "Response too large (67108865 bytes, limit 67108864)";
  const Case cases[] = {
      {"announced at the limit", kApiResponseLimit, false, ""},
      {"announced past it", kApiResponseLimit + 1, false, over},
      {"chunked at the limit", kApiResponseLimit, true, ""},
      {"chunked past it", kApiResponseLimit + 1, true, "Response too large ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpsServer server([&](const RecordedRequest&) {
      Scripted s;
      s.chunked = c.chunked;
      const std::size_t piece = 1 << 20;
      for (std::size_t sent = 0; sent < c.size; sent += piece)
        s.pieces.push_back(std::string(std::min(piece, c.size - sent), 'b'));
      return s;
    });
    auto result = http_request(to(server), request("https://api.openai.com/big", "GET"));
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.error().message();
      EXPECT_EQ((*result)["body"].get<std::string>().size(), c.size);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message().substr(0, c.error.size()), c.error);
      EXPECT_NE(result.error().message().find(" bytes, limit 67108864)"), std::string::npos);
    }
  }
}

// Reads the kernel's count from the "Threads:" line; the label is 8 characters long and stoi skips
// the blanks after it. Gives -1 if there is no such line.
int thread_count() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// The physical memory in use by this process, in kB as the kernel prints it, or -1 if the line is
// not found.
long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Takes every connection and never answers; what a caller sent stays unread.
class SilentListener {
public:
  // The long backlog leaves room for a thousand callers that connect almost at once.
  SilentListener() : fd_(listen_on_loopback(4096, port_)) {
    thread_ = std::thread([this] {
      accept_until(fd_, stopping_, [this](int fd) {
        std::lock_guard lock(mutex_);
        taken_.push_back(fd);
      });
    });
  }
  ~SilentListener() { close(); }
  // Resets every connection it took.
  void close() {
    // The exchange lets only the first call through, so the destructor may follow an explicit
    // close() without closing any descriptor twice.
    if (stopping_.exchange(true)) return;
    // The accepting thread uses fd_ and adds to taken_, so it has to end before either is closed.
    thread_.join();
    std::lock_guard lock(mutex_);
    for (int fd : taken_) ::close(fd);
    ::close(fd_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Connections whose caller has sent its first bytes and now waits.
  int waiting() {
    std::lock_guard lock(mutex_);
    std::vector<pollfd> fds;
    for (int fd : taken_) fds.push_back(pollfd{fd, POLLIN, 0});
    // With a timeout of zero the poll only looks. Nothing is read, so a caller that has sent its
    // handshake is counted again on each later call.
    if (poll(fds.data(), fds.size(), 0) < 0) return -1;
    return static_cast<int>(std::count_if(fds.begin(), fds.end(), [](const pollfd& p) { return p.revents & POLLIN; }));
  }

private:
  // Must stay declared before fd_: members are initialised in this order, and listen_on_loopback
  // fills port_ while fd_ is set up. The other way round, the 0 here would overwrite the port.
  int port_ = 0;
  int fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<int> taken_;
};

TEST(HttpRequest, AThousandWaitingCallsLeaveRoomForAQuickOne) {
  // Both ends of each connection live in this process, so a thousand calls need about two thousand
  // descriptors.
  raise_open_file_limit();
  SilentListener silent;
  TestHttpsServer quick([](const RecordedRequest&) { return ok_text("quick"); });
  Transport to_silent = to(quick);
  to_silent.connect_to = silent.address();
  const int threads_before = thread_count();
  const long memory_before = resident_kb();

  constexpr int kWaiting = 1000;
  // Callbacks may outlive a failed assertion; what they touch outlives them.
  struct Ended {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
  };
  auto ended = std::make_shared<Ended>();
  for (int i = 0; i < kWaiting; ++i) {
    // These calls can end only in an error, as the listener never answers. The callback shares
    // ownership of ended and does its counting under the mutex.
    start_http_request(to_silent, request("https://api.openai.com/never", "GET"), [ended](Result<Json> r) {
      EXPECT_FALSE(r.ok());
      std::lock_guard lock(ended->mutex);
      ++ended->count;
      ended->changed.notify_all();
    });
  }
  // All of them connected, their handshakes sent, waiting; setting up a
  // thousand handshakes takes a busy machine a while.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       silent.waiting() < kWaiting && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(silent.waiting(), kWaiting);

  auto answered = std::make_shared<std::promise<Result<Json>>>();
  auto answer = answered->get_future();
  start_http_request(to(quick), request("https://api.openai.com/quick", "GET"),
                     [answered](Result<Json> r) { answered->set_value(std::move(r)); });
  // The wait is short, so a quick call queued behind the thousand waiting ones would fail here.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto result = answer.get();
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ((*result)["body"], "quick");
  // Four more threads are allowed in all, which rules out a thread for each call.
  EXPECT_LE(thread_count(), threads_before + 4);
  // 200 * 1024 kB over a thousand calls is about 205 kB for each.
  EXPECT_LT(resident_kb() - memory_before, 200 * 1024);
  {
    // The lock has its own block, so it is released before close() sets off the callbacks that
    // need it.
    std::lock_guard lock(ended->mutex);
    // The quick answer is worth something only if the thousand calls were still pending when it
    // came.
    EXPECT_EQ(ended->count, 0);
  }

  // The resets must reach every waiting call: each callback has to run, with an error, within the
  // time allowed below.
  silent.close();
  std::unique_lock lock(ended->mutex);
  EXPECT_TRUE(ended->changed.wait_for(lock, std::chrono::seconds(30), [&] { return ended->count == kWaiting; }))
      << ended->count;
}

// An HTTP proxy that tunnels every CONNECT to one local address and keeps
// the targets it was asked for.
class ConnectProxy {
public:
  explicit ConnectProxy(std::string tunnel_to_port)
      : port_to_(std::move(tunnel_to_port)), fd_(listen_on_loopback(16, port_)) {
    thread_ = std::thread([this] { accept_until(fd_, stopping_, [this](int client) { tunnel(client); }); });
  }
  ~ConnectProxy() {
    // The flag goes up before the join, because both the accept loop and an open tunnel watch it
    // and would otherwise go on.
    stopping_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
  }

private:
  void tunnel(int client) {
    std::string head;
    // One byte at a time, so nothing after the blank line is taken out of the socket; what follows
    // belongs to the TLS handshake and must be passed on.
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(client, &c, 1, 0) == 1) head += c;
    std::string target = head.substr(0, head.find("\r\n"));
    {
      // The target is recorded before the tunnel opens, so it is already there when the client
      // gets its answer.
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The upstream port is fixed and the name in the CONNECT line is not looked up, so a public
    // name ends at the local test server.
    addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port_to_)));
    if (connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
      ::send(client, ok.data(), ok.size(), MSG_NOSIGNAL);
      pollfd both[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
      char buffer[16384];
      for (bool open = true; open && !stopping_;) {
        // The timeout of 100 ms brings the loop back to its condition, so an idle tunnel notices
        // stopping_.
        if (poll(both, 2, 100) <= 0) continue;
        for (int i = 0; i < 2 && open; ++i) {
          if (both[i].revents == 0) continue;
          ssize_t n = ::recv(both[i].fd, buffer, sizeof buffer, 0);
          // 1 - i is the other side. An end of stream, an error or a short send closes the tunnel
          // in both directions.
          open = n > 0 && ::send(both[1 - i].fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
        }
      }
    }
    ::close(upstream);
    ::close(client);
  }

  std::string port_to_;
  // Declared before fd_, whose initialiser writes the real port here.
  int port_ = 0;
  int fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  // Mutable so that the const targets() can lock it while the proxy thread adds entries.
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
};

TEST(FetchPublicUrl, GoesThroughTheSystemProxyForNamesThatResolveToPublicAddresses) {
  TestHttpsServer server([](const RecordedRequest& r) { return ok_text("via proxy " + r.target); });
  ConnectProxy proxy(std::to_string(server.port()));
  // The transport below leaves use_proxy at its default, so the proxy is found through the
  // environment as in normal use.
  setenv("https_proxy", proxy.url().c_str(), 1);
  Transport t;
  t.extra_ca_file = TestHttpsServer::ca_file();
  t.resolve_name = [](const std::string& host) -> std::vector<std::string> {
    if (host == "public.example") return {"203.0.113.5"};
    if (host == "other.example") return {"203.0.113.6", "10.0.0.7"};
    return {};
  };
  auto fetched = fetch_public_url(t, "https://public.example/page");
  ASSERT_TRUE(fetched.ok()) << fetched.error().message();
  EXPECT_EQ((*fetched)["body"], "via proxy /page");

  struct Refused {
    std::string url, error;
  };
  for (const auto& [url, error] : {Refused{"https://other.example/", "Request failed: refused to connect to non-public address 10.0.0.7"},
                                   Refused{"https://unknown.example/", "Request failed: Could not resolve host: unknown.example"}}) {
    SCOPED_TRACE(url);
    auto refused = fetch_public_url(t, url);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), error);
  }
  unsetenv("https_proxy");
  // The proxy was asked once, for the name and with the default port 443. The two refused fetches
  // stopped before reaching it.
  EXPECT_EQ(proxy.targets(), std::vector<std::string>{"CONNECT public.example:443 HTTP/1.1"});
}

TEST(SystemProxy, FollowsTheEnvironmentAsLibcurlDoes) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    std::string host, proxy;
  };
  const Case cases[] = {
      {{}, "a.example", ""},
      {{{"https_proxy", "http://p:1"}}, "a.example", "http://p:1"},
      {{{"HTTPS_PROXY", "http://p:2"}}, "a.example", "http://p:2"},
      {{{"all_proxy", "http://p:3"}}, "a.example", "http://p:3"},
      {{{"https_proxy", "http://p:1"}, {"no_proxy", "example.org, .a.example"}}, "a.example", ""},
      {{{"https_proxy", "http://p:1"}, {"no_proxy", "a.example"}}, "www.A.example", ""},
      {{{"https_proxy", "http://p:1"}, {"no_proxy", "a.example"}}, "ba.example", "http://p:1"},
      {{{"https_proxy", "http://p:1"}, {"NO_PROXY", "*"}}, "a.example", ""},
  };
  const char* names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " " + c.proxy);
    // Clears all six names first, so that neither the case before nor the caller's own environment
    // decides the result.
    for (const char* name : names) unsetenv(name);
    for (const auto& [name, value] : c.env) setenv(name, value, 1);
    EXPECT_EQ(system_proxy_for(c.host), c.proxy);
  }
  // The environment outlives the test, so nothing set by the last case may stay behind.
  for (const char* name : names) unsetenv(name);
}

}  // namespace
}  // namespace tvk::net
