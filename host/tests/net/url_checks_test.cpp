#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

#include "net/url.h"
#include "net/url_checks.h"
#include "product.h"

namespace tvk::net {
namespace {

struct UrlCase {
  std::string url;
  bool expected;
};

TEST(AllowedApiUrl, AdmitsOnlyTheSevenHostsOverHttps) {
  const std::string web = product::kWebHost, www = product::kWwwHost, api = product::kApiHost;
  const UrlCase cases[] = {
      {"https://" + web + "/", true},
      {"https://" + www + "/path", true},
      {"https://" + api + "/v1/chat/completions?x=1#f", true},
      {"https://api.openai.com/v1/models", true},
      {"https://api.mistral.ai/v1", true},
      {"https://api.anthropic.com/v1/messages", true},
      {"https://generativelanguage.googleapis.com/v1beta", true},
      // case, port, whitespace, and the standard's lenient forms
      {"HTTPS://API.OpenAI.COM/v1", true},
      {"https://api.openai.com:8443/v1", true},
      {"https://api.openai.com:/v1", true},
      {"  https://api.openai.com/v1\n", true},
      {"https://api.open\tai.com/", true},
      {"https:api.openai.com/v1", true},
      {"https:\\\\api.openai.com\\v1", true},
      {"https://%61pi.openai.com/", true},
      {"https://user:secret@api.openai.com/", true},
      {"https://\xEF\xBD\x81pi.openai.com/", true},  // fullwidth "a", mapped by IDNA
      {"https://api\xE3\x80\x82openai.com/", true},  // ideographic full stop
      // refused
      {"http://api.openai.com/v1", false},
      {"wss://api.openai.com/", false},
      {"ftp://api.openai.com/", false},
      {"https://x.api.openai.com/", false},
      {"https://api.openai.com./", false},
      {"https://api.openai.com.evil.example/", false},
      {"https://openai.com/", false},
      {"https://api.openai.com@evil.example/", false},
      {"https://api.openai.com:443@evil.example/", false},
      {"https://evil.example\\@api.openai.com/", false},
      {"https://evil.example/@api.openai.com", false},
      {"https://evil.example#@api.openai.com", false},
      {"https://evil.example?@api.openai.com", false},
      {"https://api.openai.com%2F@evil.example/", false},
      {"https://api.openai.com:99999/", false},
      {"https://api.openai.com:44a/", false},
      {"https://[::1]/", false},
      {"https://127.0.0.1/", false},
      {"https://api.openai.com%00/", false},
      {"https://api openai.com/", false},
      {"//api.openai.com/", false},
      {"api.openai.com", false},
      {"https://", false},
      {"https://user@/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_allowed_api_url(c.url), c.expected);
  }
}

TEST(PublicHttpsUrl, RefusesLocalAndPrivateLiterals) {
  const UrlCase cases[] = {
      {"https://localhost/", false},
      {"https://LOCALHOST/", false},
      {"https://127.8.0.1/", false},
      {"https://2130706433/", false},
      {"https://0x7f000001/", false},
      {"https://0177.0.0.1/", false},
      {"https://127.1/", false},
      {"https://127.0.0.1./", false},
      {"https://10.1.2.3/", false},
      {"https://172.16.0.1/", false},
      {"https://172.31.255.255/", false},
      {"https://192.168.0.1/", false},
      {"https://169.254.169.254/latest/meta-data", false},
      {"https://0.0.0.0/", false},
      {"https://0/", false},
      {"https://255.255.255.255/", false},
      {"https://224.0.0.1/", false},
      {"https://239.1.1.1/", false},
      {"https://[::1]/", false},
      {"https://[0:0:0:0:0:0:0:1]/", false},
      {"https://[::]/", false},
      {"https://[ff02::1]/", false},
      {"https://printer.local/", false},
      {"https://nas.internal/", false},
      {"https://NAS.Internal/", false},
      {"https://evil.example\\@127.0.0.1/", true},  // the host is evil.example
      {"https://public.example@127.0.0.1/", false},
      {"http://203.0.113.5/", false},
      {"http://example.com/", false},
      {"https://\xEF\xBD\x8C\xEF\xBD\x8F\xEF\xBD\x83\xEF\xBD\x81\xEF\xBD\x8C\xEF\xBD\x88"
       "\xEF\xBD\x8F\xEF\xBD\x93\xEF\xBD\x94/", false},  // fullwidth "localhost"
      {"https://%31%32%37.0.0.1/", false},
      {"not a url", false},
      // admitted
      {"https://172.32.0.1/", true},
      {"https://192.169.0.1/", true},
      {"https://[fe80::1]/", true},  // refused later, when connecting
      {"https://[fd00::1]/", true},
      {"https://203.0.113.5/", true},
      {"https://example.com/page", true},
      {"https://local/", true},
      {"https://internal/", true},
      {"https://localhost./", true},  // refused later, when connecting
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_public_https_url(c.url), c.expected);
  }
}

TEST(UrlParser, WritesHostsInTheirCanonicalForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://2130706433/", "127.0.0.1"},
      {"https://0x7f000001/", "127.0.0.1"},
      {"https://0177.0.0.1/", "127.0.0.1"},
      {"https://127.1/", "127.0.0.1"},
      {"https://0x7f.1/", "127.0.0.1"},
      {"https://[0:0:0:0:0:0:0:1]/", "[::1]"},
      {"https://[::ffff:127.0.0.1]/", "[::ffff:7f00:1]"},
      {"https://[2001:DB8:0:0:1:0:0:1]/", "[2001:db8::1:0:0:1]"},
      {"https://[1:0:0:2::3:0]/", "[1::2:0:0:3:0]"},
      {"https://Example.COM/", "example.com"},
      {"https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
      {"https://b\xC3\xBC" "cher.example/", "xn--bcher-kva.example"},
  };
  for (const auto& [input, host] : cases) {
    SCOPED_TRACE(input);
    auto url = parse_url(input);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host, host);
  }
  for (const char* bad : {"https://1.2.3.4.5/", "https://256.0.0.1/", "https://0x100000000/",
                          "https://[::1/", "https://[1:2:3:4:5:6:7:8:9]/", "https://[::1::]/",
                          "https://1.2.3.08/", "https://xn--a.example/"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_url(bad));
  }
  // A byte 0xFF is a bad character, not the end of the address.
  EXPECT_FALSE(parse_ipv6("::\xff"));
  EXPECT_FALSE(parse_ipv6("1::\xff" "2"));
}

TEST(UrlParser, ResolvesRedirectTargetsAgainstTheCurrentAddress) {
  auto base = parse_url("https://a.example/b/c?q#f");
  ASSERT_TRUE(base);
  const std::pair<std::string, std::string> cases[] = {
      {"d", "https://a.example/b/d"},
      {"../x", "https://a.example/x"},
      {"./", "https://a.example/b/"},
      {"/y/../z", "https://a.example/z"},
      {"/%2e%2E/z", "https://a.example/z"},
      {"//other.example/p", "https://other.example/p"},
      {"\\\\other.example\\p", "https://other.example/p"},
      {"/\\other.example/p", "https://other.example/p"},
      {"?n", "https://a.example/b/c?n"},
      {"#g", "https://a.example/b/c?q#g"},
      {"", "https://a.example/b/c?q"},
      {"https:rel", "https://a.example/b/rel"},
      {"https://other.example:443/x y", "https://other.example/x%20y"},
      {"https://other.example:8443/?a b'", "https://other.example:8443/?a%20b%27"},
      {"https://u@v:p@w@other.example/", "https://u%40v:p%40w@other.example/"},
  };
  for (const auto& [location, expected] : cases) {
    SCOPED_TRACE(location);
    auto next = parse_url(location, &*base);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->href(), expected);
  }
  auto other = parse_url("http://a.example/", &*base);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->scheme, "http");
}

sockaddr_storage v4(const char* text) {
  sockaddr_storage storage{};
  auto* sa = reinterpret_cast<sockaddr_in*>(&storage);
  sa->sin_family = AF_INET;
  EXPECT_EQ(inet_pton(AF_INET, text, &sa->sin_addr), 1) << text;
  return storage;
}

sockaddr_storage v6(const char* text) {
  sockaddr_storage storage{};
  auto* sa = reinterpret_cast<sockaddr_in6*>(&storage);
  sa->sin6_family = AF_INET6;
  EXPECT_EQ(inet_pton(AF_INET6, text, &sa->sin6_addr), 1) << text;
  return storage;
}

TEST(PublicSocketAddress, RefusesEverySpecialBlock) {
  const char* refused_v4[] = {
      "0.0.0.0",       "0.1.2.3",        "10.0.0.1",        "10.255.255.255", "100.64.0.1",
      "100.127.255.255", "127.0.0.1",    "127.255.0.1",     "169.254.0.1",    "169.254.169.254",
      "172.16.0.1",    "172.31.255.255", "192.0.0.1",       "192.0.0.255",    "192.168.0.1",
      "192.168.255.255", "198.18.0.1",   "198.19.255.255",  "224.0.0.1",      "239.255.255.255",
      "240.0.0.1",     "255.255.255.255",
  };
  for (const char* text : refused_v4) {
    SCOPED_TRACE(text);
    auto sa = v4(text);
    EXPECT_FALSE(is_public_socket_address(reinterpret_cast<sockaddr*>(&sa), sizeof(sockaddr_in)));
  }
  const char* refused_v6[] = {
      "::",          "::1",          "::ffff:127.0.0.1", "::ffff:10.0.0.1", "::ffff:169.254.169.254",
      "::127.0.0.1", "64:ff9b::a9fe:a9fe", "64:ff9b::7f00:1", "64:ff9b:1::1", "fc00::1",
      "fd00::1",     "fdff:ffff::1", "fe80::1",          "febf::1",         "fec0::1",
      "ff00::1",     "ff02::1",
  };
  for (const char* text : refused_v6) {
    SCOPED_TRACE(text);
    auto sa = v6(text);
    EXPECT_FALSE(is_public_socket_address(reinterpret_cast<sockaddr*>(&sa), sizeof(sockaddr_in6)));
  }
}

TEST(PublicSocketAddress, AdmitsPublicAddresses) {
  for (const char* text : {"1.1.1.1", "8.8.8.8", "100.63.255.255", "100.128.0.0", "172.15.255.255",
                           "172.32.0.1", "192.0.1.1", "192.169.0.1", "198.17.255.255", "198.20.0.1",
                           "203.0.113.5", "223.255.255.255"}) {
    SCOPED_TRACE(text);
    auto sa = v4(text);
    EXPECT_TRUE(is_public_socket_address(reinterpret_cast<sockaddr*>(&sa), sizeof(sockaddr_in)));
  }
  for (const char* text : {"2001:db8::1", "2606:4700::1111", "::ffff:8.8.8.8", "64:ff9b::808:808",
                           "fbff::1", "fe00::1"}) {
    SCOPED_TRACE(text);
    auto sa = v6(text);
    EXPECT_TRUE(is_public_socket_address(reinterpret_cast<sockaddr*>(&sa), sizeof(sockaddr_in6)));
  }
}

TEST(PublicSocketAddress, RefusesOtherFamiliesAndShortLengths) {
  sockaddr_storage unix_address{};
  unix_address.ss_family = AF_UNIX;
  EXPECT_FALSE(is_public_socket_address(reinterpret_cast<sockaddr*>(&unix_address), sizeof unix_address));
  auto sa = v4("8.8.8.8");
  EXPECT_FALSE(is_public_socket_address(reinterpret_cast<sockaddr*>(&sa), 4));
  EXPECT_FALSE(is_public_socket_address(nullptr, 0));
}

}  // namespace
}  // namespace tvk::net
