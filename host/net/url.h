// A small URL parser after the WHATWG URL Standard, for the address checks
// and for resolving redirect targets. Only the "https" scheme is parsed in
// full; any other scheme parses to a URL that carries its scheme alone, which
// is all the checks need to refuse it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvk::net {

enum class HostKind { none, domain, ipv4, ipv6 };

struct Url {
  std::string scheme;  // lower case
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  HostKind host_kind = HostKind::none;
  // Serialized host: a lower-case ASCII domain, dotted-decimal IPv4, or an
  // IPv6 address in brackets.
  std::string host;
  std::optional<std::uint16_t> port;  // absent when it is the default
  std::vector<std::string> path;  // percent-encoded segments
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool has_host() const { return host_kind != HostKind::none; }
  std::uint16_t port_or_default() const { return port ? *port : 443; }
  // The serialized URL; only meaningful for https.
  std::string href() const;
};

// Parses `input`, resolving it against `base` when it is relative. nullopt
// is a parse failure.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

// WHATWG "ends in a number" on an ASCII host text: such a host must parse
// as IPv4 or the URL fails.
bool host_ends_in_a_number(std::string_view host);
// WHATWG IPv4 parser on an ASCII host text: dotted, hexadecimal, octal and
// shortened forms. nullopt when it is not an IPv4 address.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);
// WHATWG IPv6 parser on the text between the brackets.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view text);

}  // namespace tvk::net
