/*
 * Runs one table of addresses through parse_url_scheme and compares either the scheme or the
 * reason for failure. The rows go from schemes and missing bases to empty hosts, ports, IPv4, IPv6
 * and domain characters. Many rows come in pairs on either side of a limit, such as port 65535 and
 * 65536, so a changed rule shows which side moved.
 */
#include "platform/url_syntax.h"

#include <gtest/gtest.h>

namespace tvk::platform {
namespace {

struct Case {
  std::string input;
  std::string expected;  // the scheme, or "!" and the failure reason
};

TEST(UrlSyntax, SchemeOrFailureReason) {
  const Case cases[] = {
      {"https://example.com/", "https"},
      {"HTTPS://Example.COM", "https"},
      {"http:example.com", "http"},
      {"http:\\\\example.com\\a", "http"},
      {"  https://a.example/ \n", "https"},
      {"https://a.exa\nmple/", "https"},  // tabs and line breaks are dropped before parsing
      {"mailto:someone@example.com", "mailto"},
      {"file:///etc/passwd", "file"},
      {"file://C:/x", "file"},
      {"javascript:alert(1)", "javascript"},
      {"foo:anything at all", "foo"},
      {"foo://host:1/x", "foo"},
      {"example.com", "!relative URL without a base"},
      {"", "!relative URL without a base"},
      {"1http://a.example", "!relative URL without a base"},
      {"/only/a/path", "!relative URL without a base"},
      {"ht tp://a.example", "!relative URL without a base"},
      {"http://", "!empty host"},
      {"http:///x", "http"},  // extra slashes are skipped: the host is x
      {"http://user@/x", "!empty host"},
      {"http://:80/", "!empty host"},
      {"foo://:80/", "!empty host"},
      {"http://a.example:/", "http"},
      {"http://a.example:65535/", "http"},
      {"http://a.example:65536/", "!invalid port number"},
      {"http://a.example:8a/", "!invalid port number"},
      {"http://1.2.3.4/", "http"},
      {"http://255.255.255.255/", "http"},
      {"http://256.0.0.1/", "!invalid IPv4 address"},
      {"http://1.2.3.4.5/", "!invalid IPv4 address"},
      {"http://0x7f000001/", "http"},
      {"http://0177.0.0.1/", "http"},
      {"http://127.1/", "http"},
      {"http://4294967295/", "http"},
      {"http://4294967296/", "!invalid IPv4 address"},
      {"http://09/", "!invalid IPv4 address"},
      {"http://a.1x/", "http"},  // last label not a number: a domain
      {"http://[::1]/", "http"},
      {"http://[::ffff:127.0.0.1]/", "http"},
      {"http://[1:2:3:4:5:6:7:8]:443/", "http"},
      {"http://[::1/", "!invalid IPv6 address"},
      {"http://[1::2::3]/", "!invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", "!invalid IPv6 address"},
      {"http://[::ffff:127.0.0.256]/", "!invalid IPv6 address"},
      {"foo://[::1/", "!invalid IPv6 address"},
      {"http://exa mple.com/", "!invalid domain character"},
      {"http://a<b.example/", "!invalid domain character"},
      {"http://a%25b.example/", "!invalid domain character"},
      {"http://a%20b.example/", "!invalid domain character"},
      {"foo://exa mple/", "!invalid domain character"},
      {"http://%41.example/", "http"},
      {"http://b\xC3\xBC" "cher.example/", "http"},
      {"http://a\xFF.example/", "!invalid international domain name"},
      {"http://a%FF.example/", "!invalid international domain name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto scheme = parse_url_scheme(c.input);
    // A scheme cannot contain "!", so an expected failure can't be met by a successful parse.
    std::string got = scheme ? *scheme : "!" + scheme.error().message();
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace tvk::platform
