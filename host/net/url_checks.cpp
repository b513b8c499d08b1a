/*
 * Decides whether a URL or a socket address may be contacted, and answers false for what it cannot
 * parse or recognize. The string overloads parse without a base, so relative text fails, and hand
 * the result to the Url overloads, which compare the scheme and serialized host without resolving
 * names. The socket check works on the binary address instead, so it can judge what a host name
 * resolved to. It sends IPv4 addresses, including those carried inside IPv6, through one table of
 * refused blocks.
 */
#include "net/url_checks.h"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

#include "product.h"

namespace tvk::net {

const std::array<std::string, 7> api_host_allowlist = {
    product::kWebHost,
    product::kWwwHost,
    product::kApiHost,
    "api.openai.com",
    "api.mistral.ai",
    "api.anthropic.com",
    "generativelanguage.googleapis.com",
};

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool in_block(std::uint32_t a, std::uint32_t net, int bits) {
  std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (a & mask) == net;
}

bool is_public_ipv4(std::uint32_t a) {
  struct Block {
    std::uint32_t net;
    int bits;
  };
  static constexpr Block refused[] = {
      {0x00000000, 8},   // 0.0.0.0/8 "this network"
      {0x0A000000, 8},   // 10/8
      {0x64400000, 10},  // 100.64/10 shared address space
      {0x7F000000, 8},   // 127/8
      {0xA9FE0000, 16},  // 169.254/16 link-local, cloud metadata
      {0xAC100000, 12},  // 172.16/12
      {0xC0000000, 24},  // 192.0.0/24 protocol assignments
      {0xC0A80000, 16},  // 192.168/16
      {0xC6120000, 15},  // 198.18/15 benchmarking
      {0xE0000000, 4},   // 224/4 multicast
      {0xF0000000, 4},   // 240/4 reserved and broadcast
  };
  for (const auto& block : refused)
    if (in_block(a, block.net, block.bits)) return false;
  return true;
}

std::uint32_t embedded_ipv4(const std::uint8_t* b) {
  return std::uint32_t{b[12]} << 24 | std::uint32_t{b[13]} << 16 | std::uint32_t{b[14]} << 8 | b[15];
}

bool is_public_ipv6(const std::uint8_t* b) {
  static constexpr std::uint8_t zero[12] = {};
  static constexpr std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  static constexpr std::uint8_t nat64[12] = {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  // ::/96 holds ::, ::1 and the old IPv4-compatible form; none is public.
  if (std::memcmp(b, zero, 12) == 0) return false;
  if (std::memcmp(b, mapped, 12) == 0 || std::memcmp(b, nat64, 12) == 0)
    return is_public_ipv4(embedded_ipv4(b));
  if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B && b[4] == 0x00 && b[5] == 0x01)
    return false;                                  // 64:ff9b:1::/48 local-use NAT64
  // Clearing the lowest bit makes FC and FD compare alike, so fd12:: is refused as well.
  if ((b[0] & 0xFE) == 0xFC) return false;         // fc00::/7 unique-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // fe80::/10 link-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return false;  // fec0::/10 old site-local
  if (b[0] == 0xFF) return false;                  // ff00::/8 multicast
  return true;
}

}  // namespace

bool is_allowed_api_url(std::string_view text) {
  auto url = parse_url(text);
  return url && is_allowed_api_url(*url);
}

bool is_allowed_api_url(const Url& url) {
  if (url.scheme != "https" || !url.has_host()) return false;
  // The whole host must match, so a subdomain of a listed host is refused.
  for (const auto& host : api_host_allowlist)
    if (url.host == host) return true;
  return false;
}

bool is_public_https_url(std::string_view text) {
  auto url = parse_url(text);
  return url && is_public_https_url(*url);
}

bool is_public_https_url(const Url& parsed) {
  const Url* url = &parsed;
  if (url->scheme != "https" || !url->has_host()) return false;
  const std::string& host = url->host;  // already lower case
  if (host == "localhost" || host == "127.0.0.1" || host == "0.0.0.0" || host == "[::1]")
    return false;
  if (url->host_kind == HostKind::ipv4) {
    // The parser serializes such a host as dotted decimal, so the optional holds a value; a Url
    // filled in by hand must keep to that form.
    auto a = *parse_ipv4(host);
    if (in_block(a, 0x0A000000, 8) || in_block(a, 0x7F000000, 8) || in_block(a, 0xAC100000, 12) ||
        in_block(a, 0xC0A80000, 16) || in_block(a, 0xA9FE0000, 16) || a == 0 || a == 0xFFFFFFFF ||
        in_block(a, 0xE0000000, 4))
      return false;
  }
  if (url->host_kind == HostKind::ipv6) {
    // Drops the brackets: "[::1]" has size 5, and substr(1, 3) leaves "::1".
    auto pieces = *parse_ipv6(std::string_view(host).substr(1, host.size() - 2));
    bool all_zero = true;
    for (int i = 0; i < 7; ++i) all_zero = all_zero && pieces[i] == 0;
    if (all_zero && (pieces[7] == 0 || pieces[7] == 1)) return false;
    if ((pieces[0] >> 8) == 0xFF) return false;
  }
  // The leading dot limits the match to whole labels: "printer.local" is refused, "mylocal" is
  // not.
  if (ends_with(host, ".local") || ends_with(host, ".internal")) return false;
  return true;
}

bool is_public_socket_address(const sockaddr* address, socklen_t length) {
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    // Copying into a local struct avoids alignment and aliasing trouble with the caller's buffer.
    // The length test above keeps the copy within it.
    sockaddr_in v4;
    std::memcpy(&v4, address, sizeof v4);
    return is_public_ipv4(ntohl(v4.sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof v6);
    return is_public_ipv6(v6.sin6_addr.s6_addr);
  }
  return false;  // any other family is not an internet address
}

}  // namespace tvk::net
