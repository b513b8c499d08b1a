#include "platform/url_syntax.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glib.h>

#include "shell/glib_ptr.h"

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

bool parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return false;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return false;
    if (at(p) == ':') {
      if (compress != -1) return false;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && at(p) != -1 && is_hex(static_cast<char>(at(p)))) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<char>(at(p))));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return false;
      p -= static_cast<std::size_t>(length);
      if (piece > 6) return false;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return false;
        }
        if (at(p) == -1 || !is_digit(static_cast<char>(at(p)))) return false;
        while (at(p) != -1 && is_digit(static_cast<char>(at(p)))) {
          int number = at(p) - '0';
          if (ipv4_piece == -1) ipv4_piece = number;
          else if (ipv4_piece == 0) return false;
          else ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return false;
          ++p;
        }
        address[static_cast<std::size_t>(piece)] =
            static_cast<std::uint16_t>(address[static_cast<std::size_t>(piece)] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return false;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return false;
    } else if (at(p) != -1) {
      return false;
    }
    address[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  return compress != -1 || piece == 8;
}

// One dotted part of an IPv4 host: decimal, 0x-hex or 0-octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int digit;
    if (radix == 16 && is_hex(c)) digit = hex_value(c);
    else if (is_digit(c) && c - '0' < radix) digit = c - '0';
    else return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // saturate: already too big
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(host.substr(start));
      return parts;
    }
    parts.push_back(host.substr(start, dot - start));
    start = dot + 1;
  }
}

bool ends_in_a_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

bool parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return false;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return false;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return false;
  std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  return numbers.back() < limit;
}

std::string percent_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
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
    if (in.back() != ']' || !parse_ipv6(in.substr(1, in.size() - 2))) return fail(kBadIpv6);
    return {};
  }
  for (char c : in)
    if (c != '%' && is_forbidden_host_char(static_cast<unsigned char>(c))) return fail(kBadDomainChar);
  return {};
}

Result<void> parse_special_host(std::string_view in) {
  if (!in.empty() && in.front() == '[') {
    if (in.back() != ']' || !parse_ipv6(in.substr(1, in.size() - 2))) return fail(kBadIpv6);
    return {};
  }
  std::string domain = percent_decode(in);
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  bool punycode = false;
  for (auto label : split_dots(domain))
    punycode = punycode || (label.size() >= 4 && lower(label[0]) == 'x' && lower(label[1]) == 'n' &&
                            label[2] == '-' && label[3] == '-');
  std::string ascii_domain;
  if (ascii && !punycode) {
    for (char c : domain) ascii_domain.push_back(lower(c));
  } else {
    // GLib's IDNA mapping stands in for UTS #46 here.
    if (!g_utf8_validate(domain.data(), static_cast<gssize>(domain.size()), nullptr)) return fail(kBadIdn);
    GCharPtr mapped(g_hostname_to_ascii(domain.c_str()));
    if (!mapped) return fail(kBadIdn);
    ascii_domain = mapped.get();
    for (char& c : ascii_domain) c = lower(c);
  }
  if (ascii_domain.empty()) return fail(kBadIdn);
  for (char c : ascii_domain)
    if (is_forbidden_domain_char(static_cast<unsigned char>(c))) return fail(kBadDomainChar);
  if (ends_in_a_number(ascii_domain) && !parse_ipv4(ascii_domain)) return fail(kBadIpv4);
  return {};
}

Result<void> parse_port(std::string_view port) {
  std::uint32_t value = 0;
  for (char c : port) {
    if (!is_digit(c)) return fail(kBadPort);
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
  if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
    rest.remove_prefix(2);
    TRY_VOID(parse_authority(rest.substr(0, rest.find_first_of("/?#")), false));
  }
  return scheme;
}

}  // namespace tvk::platform
