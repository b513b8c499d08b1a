// The two address checks of the network bridge, and the connect-time guard
// that fetch_public_url applies to every address it actually connects to.
#pragma once

#include <sys/socket.h>

#include <array>
#include <string>
#include <string_view>

#include "net/url.h"

namespace tvk::net {

// The seven API hosts, fixed at build time, lower case.
extern const std::array<std::string, 7> api_host_allowlist;

// https, and the host exactly one of api_host_allowlist.
bool is_allowed_api_url(std::string_view url);
bool is_allowed_api_url(const Url& url);

// https, and a host that is not a loopback, private or special name or
// address literal.
bool is_public_https_url(std::string_view url);
bool is_public_https_url(const Url& url);

// Whether connecting to this address is allowed for a public fetch:
// no loopback, private, shared, link-local, unique-local, multicast,
// reserved or unspecified address, nor an IPv4-mapped or NAT64 form of one.
bool is_public_socket_address(const sockaddr* address, socklen_t length);

}  // namespace tvk::net
