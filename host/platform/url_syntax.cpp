/*
 * Cleans an address, reads its scheme up to the first colon, then checks host and port as strictly
 * as that scheme demands. parse_url_scheme picks the route: file addresses have only a host
 * checked, the other special schemes must have an authority, and the rest have one checked only
 * after "//". parse_authority cuts off credentials, splits host from port and hands the host to
 * the special or the opaque check. No URL is built: the helpers report success or a reason, and
 * the first failure ends the parse. Paths, queries and fragments are not examined.
 */
#include "platform/url_syntax.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glib.h>

#include "net/url.h"
#include "core/glib_ptr.h"

namespace tvk::platform {

namespace {

constexpr std::string_view kEmptyHost = "empty host";
constexpr std::string_view kBadIdn = "invalid international domain name";
constexpr std::string_view kBadPort = "invalid port number";
constexpr std::string_view kBadIpv4 = "invalid IPv4 address";
constexpr std::string_view kBadIpv6 = "invalid IPv6 address";
constexpr std::string_view kBadDomainChar = "invalid domain character";
constexpr std::string_view kNoBase = "relative URL without a base";

Error fail(std::string_view reason) { return Error(std::string(reason)); }

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that is_hex accepted. Setting bit 0x20 folds upper case to lower, so 'B'
// (0x42) becomes 'b' (0x62) and gives 11.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

bool is_forbidden_host_char(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_char(unsigned char c) {
  return is_forbidden_host_char(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Leading and trailing C0 controls and spaces go; tabs and line breaks
// anywhere go.
std::string clean_input(std::string_view input) {
  // The casts to unsigned char keep UTF-8 bytes from 0x80 up from comparing as negative and being
  // trimmed as controls.
  std::size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    char c = input[i];
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

std::string percent_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // An escape needs two hex digits after it, or the percent sign is copied as it stands: "a%2Eb"
    // becomes "a.b", while "100%" and "%4" stay unchanged.
    if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
      out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

Result<void> parse_opaque_host(std::string_view in) {
  if (!in.empty() && in.front() == '[') {
    if (in.back() != ']' || !net::parse_ipv6(in.substr(1, in.size() - 2))) return fail(kBadIpv6);
    return {};
  }
  for (char c : in)
    if (c != '%' && is_forbidden_host_char(static_cast<unsigned char>(c))) return fail(kBadDomainChar);
  return {};
}

Result<void> parse_special_host(std::string_view in) {
  if (!in.empty() && in.front() == '[') {
    if (in.back() != ']' || !net::parse_ipv6(in.substr(1, in.size() - 2))) return fail(kBadIpv6);
    return {};
  }
  // Decoding comes before the character checks, so "a%2Fb" turns into "a/b" and is refused for its
  // slash.
  std::string domain = percent_decode(in);
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  bool punycode = false;
  // Looks for a label that starts with "xn--" in either case; such a domain goes through the IDNA
  // mapping even though it is ASCII. A label as long as what remains is the last one.
  for (std::string_view rest = domain;;) {
    std::string_view label = rest.substr(0, rest.find('.'));
    punycode = punycode || (label.size() >= 4 && lower(label[0]) == 'x' && lower(label[1]) == 'n' &&
                            label[2] == '-' && label[3] == '-');
    if (label.size() == rest.size()) break;
    rest.remove_prefix(label.size() + 1);
  }
  std::string ascii_domain;
  if (ascii && !punycode) {
    for (char c : domain) ascii_domain.push_back(lower(c));
  } else {
    // GLib's IDNA mapping stands in for UTS #46 here.
    if (!g_utf8_validate(domain.data(), static_cast<gssize>(domain.size()), nullptr)) return fail(kBadIdn);
    // The check above was given an explicit length and so refuses embedded NUL bytes too; c_str()
    // therefore shows GLib the whole domain.
    GCharPtr mapped(g_hostname_to_ascii(domain.c_str()));
    if (!mapped) return fail(kBadIdn);
    ascii_domain = mapped.get();
    for (char& c : ascii_domain) c = lower(c);
  }
  if (ascii_domain.empty()) return fail(kBadIdn);
  for (char c : ascii_domain)
    if (is_forbidden_domain_char(static_cast<unsigned char>(c))) return fail(kBadDomainChar);
  if (net::host_ends_in_a_number(ascii_domain) && !net::parse_ipv4(ascii_domain)) return fail(kBadIpv4);
  return {};
}

Result<void> parse_port(std::string_view port) {
  std::uint32_t value = 0;
  for (char c : port) {
    if (!is_digit(c)) return fail(kBadPort);
    // The limit is tested after each digit, so value never exceeds 655359 and cannot overflow:
    // "65536" reaches 6553, then 65536, and fails. An empty port, as in "host:", passes.
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return fail(kBadPort);
  }
  return {};
}

// `authority` is everything between the slashes and the path.
Result<void> parse_authority(std::string_view authority, bool special) {
  std::string_view host_port = authority;
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    host_port = authority.substr(at + 1);
    if (host_port.empty()) return fail(kEmptyHost);
  }
  bool in_brackets = false;
  std::size_t colon = std::string_view::npos;
  // Colons inside brackets belong to an IPv6 address: in "[::1]:8080" the two at 1 and 2 are
  // passed over and the one at 5 starts the port.
  for (std::size_t i = 0; i < host_port.size(); ++i) {
    char c = host_port[i];
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
    if (c == ':' && !in_brackets) {
      colon = i;
      break;
    }
  }
  std::string_view host = host_port.substr(0, colon);
  if (colon != std::string_view::npos && host.empty()) return fail(kEmptyHost);
  if (special && host.empty()) return fail(kEmptyHost);
  if (special) {
    TRY_VOID(parse_special_host(host));
  } else {
    TRY_VOID(parse_opaque_host(host));
  }
  if (colon != std::string_view::npos) TRY_VOID(parse_port(host_port.substr(colon + 1)));
  return {};
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

}  // namespace

Result<std::string> parse_url_scheme(std::string_view input) {
  const std::string url = clean_input(input);
  if (url.empty() || !is_alpha(url[0])) return fail(kNoBase);
  std::string scheme;
  std::size_t i = 0;
  for (; i < url.size(); ++i) {
    char c = url[i];
    if (c == ':') break;
    if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) return fail(kNoBase);
    scheme.push_back(lower(c));
  }
  if (i == url.size()) return fail(kNoBase);
  std::string_view rest = std::string_view(url).substr(i + 1);
  const bool special = is_special(scheme);
  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };

  if (scheme == "file") {
    if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
      rest.remove_prefix(2);
      std::size_t end = rest.find_first_of("/\\?#");
      std::string_view host = rest.substr(0, end);
      if (!host.empty() && !is_windows_drive_letter(host)) TRY_VOID(parse_special_host(host));
    }
    return scheme;
  }
  if (special) {
    while (!rest.empty() && is_slash(rest[0])) rest.remove_prefix(1);
    TRY_VOID(parse_authority(rest.substr(0, rest.find_first_of("/\\?#")), true));
    return scheme;
  }
  // Without "//" there is no authority to check, so "mailto:a@b" passes on its scheme alone.
  if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
    rest.remove_prefix(2);
    TRY_VOID(parse_authority(rest.substr(0, rest.find_first_of("/?#")), false));
  }
  return scheme;
}

}  // namespace tvk::platform
