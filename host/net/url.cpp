/*
 * Parses addresses by the rules of the WHATWG URL Standard, in full for https alone, and writes
 * them back in one normal form. parse_url cleans the input and reads the scheme, then passes the
 * rest to parse_authority_onward or, when there is an https base, possibly to parse_relative. Both
 * end in parse_path_query_fragment. Hosts go through parse_host, which turns each spelling of an
 * IP address into a single text. A failure gives nullopt and no partly filled URL, and the
 * functions share no state.
 */
#include "net/url.h"

#include <idn2.h>

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>

namespace tvk::net {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = to_lower(c);
  return out;
}
bool is_slash(char c) { return c == '/' || c == '\\'; }
// The caller must have checked the character with is_hex_digit; others give a meaningless number.
int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  return to_lower(c) - 'a' + 10;
}

enum class EncodeSet { userinfo, path, special_query, fragment };

// '%' is in none of the sets, so an escape already in the input passes through and is not encoded
// twice: "%20" stays "%20".
bool needs_encoding(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::special_query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case EncodeSet::path:
    case EncodeSet::userinfo: {
      bool path = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' ||
                  c == '^' || c == '`' || c == '{' || c == '}';
      if (set == EncodeSet::path) return path;
      return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' ||
             c == '\\' || c == ']' || c == '|';
    }
  }
  return false;
}

// Works byte by byte, so a character outside ASCII becomes one escape for each UTF-8 byte: "é"
// gives "%C3%A9".
void percent_encode_into(std::string& out, std::string_view in, EncodeSet set) {
  for (unsigned char c : in) {
    if (needs_encoding(c, set)) {
      out += fmt::format("%{:02X}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string percent_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Both digits must be present. A '%' without them is copied as it is, so "a%4" stays
    // unchanged.
    if (in[i] == '%' && i + 2 < in.size() && is_hex_digit(in[i + 1]) && is_hex_digit(in[i + 2])) {
      out += static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + len > s.size()) return false;
    // The shift makes the mask for the lead byte's payload: 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above 0x10FFFF. Overlong two-byte forms are
    // already gone, because 0xC0 and 0xC1 were refused as lead bytes.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

// Runs on the decoded host, so a "%2F" in the input is caught here as '/'. A '%' that is still
// there after decoding is refused too.
bool is_forbidden_domain_char(unsigned char c) {
  if (c <= 0x20 || c == 0x7F || c == '%') return true;
  switch (c) {
    case '#': case '/': case ':': case '<': case '>': case '?': case '@':
    case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Returns at least one part, even for empty input, so callers may use back() without a check.
// "a..b" gives "a", "" and "b".
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// The prefix picks the base: "0x7f" is 127, "010" is 8 and "10" is 10. "09" fails, because 9 is
// not an octal digit.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  // A bare "0x" has no digits left and counts as zero.
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int digit;
    if (radix == 16 && is_hex_digit(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // The cap fits in 40 bits, so the next multiplication by at most 16 cannot overflow 64 bits,
    // and it is still too big for any IPv4 part.
    if (value > 0xFFFFFFFFFFull) value = 0xFFFFFFFFFFull;  // saturate; only "too big" matters
  }
  return value;
}

bool ends_in_a_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::string serialize_ipv4(std::uint32_t a) {
  return fmt::format("{}.{}.{}.{}", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
  // The first longest run of two or more zero pieces is compressed.
  int best_start = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    // best_len starts at 1, so a single zero piece is not compressed, and the strict comparison
    // keeps the earlier of two equal runs.
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      // After a piece one colon is already written, so one more makes the "::".
      // 2001:db8:0:0:0:0:0:1 comes out as [2001:db8::1].
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    out += fmt::format("{:x}", a[i]);
    if (i != 7) out += ':';
  }
  return out + "]";
}

// Domain to ASCII: plain ASCII names are lower-cased; anything else goes
// through UTS #46 (libidn2, non-transitional). Where libidn2 is stricter than
// the standard the host is refused, which only ever narrows what we reach.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  bool ascii = std::all_of(domain.begin(), domain.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // An "xn--" label is ASCII already, but it still has to go through libidn2, which checks the
  // encoded form.
  bool has_xn = false;
  for (auto label : split_dots(domain))
    if (label.size() >= 4 && lower(label.substr(0, 4)) == "xn--") has_xn = true;
  if (ascii && !has_xn) return lower(domain);
  char* out = nullptr;
  int rc = idn2_to_ascii_8z(domain.c_str(), &out, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  if (rc != IDN2_OK || out == nullptr) return std::nullopt;
  std::string result = lower(out);
  // libidn2 allocated the string, so it goes back through the library's own free function once it
  // has been copied.
  idn2_free(out);
  return result;
}

// `text` is the normal form: IPv6 in brackets, IPv4 as four decimal numbers, a domain in
// lower-case ASCII.
struct ParsedHost {
  HostKind kind;
  std::string text;
};

// The order of the steps matters. Decoding and the mapping to ASCII can both produce new
// characters, so the checks for forbidden characters and for a number come after them. "0x7f.1"
// ends as 127.0.0.1.
std::optional<ParsedHost> parse_host(std::string_view input) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) return std::nullopt;
    return ParsedHost{HostKind::ipv6, serialize_ipv6(*v6)};
  }
  std::string domain = percent_decode(input);
  if (!is_valid_utf8(domain)) return std::nullopt;
  auto ascii = domain_to_ascii(domain);
  if (!ascii || ascii->empty()) return std::nullopt;
  for (unsigned char c : *ascii)
    if (is_forbidden_domain_char(c)) return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    auto v4 = parse_ipv4(*ascii);
    if (!v4) return std::nullopt;
    return ParsedHost{HostKind::ipv4, serialize_ipv4(*v4)};
  }
  return ParsedHost{HostKind::domain, *ascii};
}

// An escaped dot counts as a dot, so "%2e%2e" climbs a level just as ".." does.
bool is_single_dot(std::string_view s) { return s == "." || lower(s) == "%2e"; }
bool is_double_dot(std::string_view s) {
  auto l = lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Runs the path state over `input` (which ends before any '?' or '#'),
// appending to `path`.
void parse_path(std::string_view input, std::vector<std::string>& path) {
  std::string buffer;
  // Runs one step past the end so that the last segment is handled like one closed by a slash.
  for (std::size_t i = 0; i <= input.size(); ++i) {
    bool at_end = i == input.size();
    if (at_end || is_slash(input[i])) {
      if (is_double_dot(buffer)) {
        // At the root there is nothing to remove, so extra ".." segments have no effect.
        if (!path.empty()) path.pop_back();
        // A dot segment at the end names a directory, and the empty segment keeps its closing
        // slash: "a/b/.." becomes "a" and "", written as "/a/".
        if (at_end) path.emplace_back();
      } else if (is_single_dot(buffer)) {
        if (at_end) path.emplace_back();
      } else {
        path.push_back(buffer);
      }
      buffer.clear();
    } else {
      percent_encode_into(buffer, input.substr(i, 1), EncodeSet::path);
    }
  }
}

// Splits "path?query#fragment" and fills the URL's path, query and fragment.
// The path part has already lost its leading slash, if any.
void parse_path_query_fragment(std::string_view rest, Url& url, bool keep_path) {
  // The fragment is cut off first because a '?' after '#' belongs to it: "a#b?c" has the fragment
  // "b?c" and no query.
  auto hash = rest.find('#');
  std::string_view before_hash = rest.substr(0, hash);
  if (hash != std::string_view::npos) {
    std::string frag;
    percent_encode_into(frag, rest.substr(hash + 1), EncodeSet::fragment);
    url.fragment = frag;
  }
  auto q = before_hash.find('?');
  // A '?' with nothing after it sets an empty query, which href() still writes, unlike a query
  // that is absent.
  if (q != std::string_view::npos) {
    std::string query;
    percent_encode_into(query, before_hash.substr(q + 1), EncodeSet::special_query);
    url.query = query;
  }
  if (!keep_path) parse_path(before_hash.substr(0, q), url.path);
}

// Authority and everything after it; `rest` starts just after the slashes.
std::optional<Url> parse_authority_onward(std::string_view rest) {
  Url url;
  url.scheme = "https";
  std::size_t end = 0;
  while (end < rest.size() && !is_slash(rest[end]) && rest[end] != '?' && rest[end] != '#') ++end;
  std::string_view authority = rest.substr(0, end);
  // The last '@' separates the host. In "a@b@c" the host is "c", and the user name "a@b" is stored
  // as "a%40b".
  auto at = authority.rfind('@');
  std::string_view host_port = authority;
  if (at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    host_port = authority.substr(at + 1);
    if (host_port.empty()) return std::nullopt;
    // The first colon ends the user name. Later ones belong to the password and are stored as
    // "%3A".
    auto colon = userinfo.find(':');
    percent_encode_into(url.username, userinfo.substr(0, colon), EncodeSet::userinfo);
    if (colon != std::string_view::npos)
      percent_encode_into(url.password, userinfo.substr(colon + 1), EncodeSet::userinfo);
  }
  // Colons inside brackets belong to an IPv6 address. In "[::1]:8443" only the last one starts the
  // port.
  bool in_brackets = false;
  std::size_t port_colon = std::string_view::npos;
  for (std::size_t i = 0; i < host_port.size(); ++i) {
    if (host_port[i] == '[') in_brackets = true;
    if (host_port[i] == ']') in_brackets = false;
    if (host_port[i] == ':' && !in_brackets) {
      port_colon = i;
      break;
    }
  }
  std::string_view host_text = host_port.substr(0, port_colon);
  if (host_text.empty()) return std::nullopt;
  if (port_colon != std::string_view::npos) {
    std::string_view port_text = host_port.substr(port_colon + 1);
    if (!std::all_of(port_text.begin(), port_text.end(), is_ascii_digit)) return std::nullopt;
    // A colon with no digits after it is allowed and means the default port.
    if (!port_text.empty()) {
      std::uint32_t port = 0;
      for (char c : port_text) {
        port = port * 10 + (c - '0');
        // Checked after each digit, so the value never goes beyond 655359 and a long run of digits
        // cannot overflow it.
        if (port > 65535) return std::nullopt;
      }
      // The default port is left unset, so an address with ":443" and one without it give the same
      // URL.
      if (port != 443) url.port = static_cast<std::uint16_t>(port);
    }
  }
  auto host = parse_host(host_text);
  if (!host) return std::nullopt;
  url.host_kind = host->kind;
  url.host = std::move(host->text);
  rest.remove_prefix(end);
  // Takes off one slash, the one that opens the path. parse_path would otherwise read an empty
  // first segment from it.
  if (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
  parse_path_query_fragment(rest, url, false);
  return url;
}

// Trims spaces and control characters at both ends, and drops tabs and line breaks anywhere, even
// inside the scheme or the host.
std::string strip_input(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

// A relative reference against an https base.
std::optional<Url> parse_relative(std::string_view rest, const Url& base) {
  // Two or more slashes start a new authority, so nothing but the https scheme is left of the
  // base.
  if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
    std::size_t i = 0;
    while (i < rest.size() && is_slash(rest[i])) ++i;
    return parse_authority_onward(rest.substr(i));
  }
  // Starts from all of the base, including credentials and port, and then removes what the
  // reference replaces. A fragment is not inherited even by an empty reference.
  Url url = base;
  url.fragment.reset();
  if (rest.empty()) return url;
  if (rest[0] == '#') {
    parse_path_query_fragment(rest, url, true);
    return url;
  }
  // Past this point the base's query goes too. A reference that starts with '?' still keeps the
  // whole path.
  url.query.reset();
  if (rest[0] == '?') {
    parse_path_query_fragment(rest, url, true);
    return url;
  }
  if (is_slash(rest[0])) {
    url.path.clear();
    rest.remove_prefix(1);
  } else if (!url.path.empty()) {
    // Drops the last segment, the file name: "c" against "/a/b" gives "/a/c".
    url.path.pop_back();
  }
  parse_path_query_fragment(rest, url, false);
  return url;
}

}  // namespace

bool host_ends_in_a_number(std::string_view host) { return ends_in_a_number(host); }

// Takes one to four numbers, where the last one fills all the bytes that the others leave. "1.2.3"
// is 1 << 24, plus 2 << 16, plus 3, which is 1.2.0.3.
std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
  auto parts = split_dots(text);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The limit for the last number depends on the count: below 256 with four numbers, below 2^24
  // with two, below 2^32 with one.
  if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  // The index just after the "::", or -1 while there has been none. It also serves to refuse a
  // second "::".
  int compress = -1;
  std::size_t p = 0;
  // As unsigned: a byte 0xFF read as a signed char would end the input early.
  auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // Stepping the index makes "::" stand for at least one zero piece.
    compress = ++piece_index;
  }
  while (at(p) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece_index;
      continue;
    }
    int value = 0, length = 0;
    while (length < 4 && at(p) != -1 && is_hex_digit(static_cast<char>(at(p)))) {
      value = value * 16 + hex_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits were read as hex, but the dot shows that they begin an IPv4 tail, so they are
      // read again as decimal.
      p -= length;
      // The tail fills two pieces, so index 6 is the last at which it can start.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at(p) == -1 || !is_ascii_digit(static_cast<char>(at(p)))) return std::nullopt;
        while (at(p) != -1 && is_ascii_digit(static_cast<char>(at(p)))) {
          int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A number in the tail may not have a leading zero: "0" is fine and "01" is refused.
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two numbers share a piece, the first in the high byte: 192.168 becomes 0xC0A8.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single colon at the end promises a piece that does not come.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    // The pieces read after "::" move to the end of the address and leave zeros in the gap. For
    // "::1" compress is 1 and piece_index 2, so a single swap takes the 1 from index 1 to index 7.
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::optional<Url> parse_url(std::string_view raw, const Url* base) {
  std::string input = strip_input(raw);
  std::string_view in = input;
  // Scheme: an ASCII letter, then letters, digits, "+", "-" or ".", then ":".
  std::size_t i = 0;
  if (!in.empty() && is_ascii_alpha(in[0])) {
    i = 1;
    while (i < in.size() && (is_ascii_alpha(in[i]) || is_ascii_digit(in[i]) || in[i] == '+' ||
                             in[i] == '-' || in[i] == '.'))
      ++i;
  }
  bool has_scheme = i > 0 && i < in.size() && in[i] == ':';
  if (!has_scheme) {
    // Without a scheme the input is a relative reference, which has no meaning unless there is an
    // https base.
    if (base == nullptr || base->scheme != "https") return std::nullopt;
    return parse_relative(in, *base);
  }
  std::string scheme = lower(in.substr(0, i));
  std::string_view rest = in.substr(i + 1);
  if (scheme != "https") {
    // Other schemes come back with the scheme alone and everything else at its default, so a
    // caller has to test the scheme before it uses the rest.
    Url other;
    other.scheme = scheme;
    return other;
  }
  bool two_slashes = rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1]);
  // "https:page" against an https base is relative. Without such a base the number of slashes does
  // not matter, and "https:example.com" names a host.
  if (base != nullptr && base->scheme == "https" && !two_slashes) return parse_relative(rest, *base);
  while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
  return parse_authority_onward(rest);
}

// Joins the stored parts without encoding them, since the parser stored them encoded already.
std::string Url::href() const {
  std::string out = scheme + "://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) out += ":" + password;
    out += "@";
  }
  out += host;
  if (port) out += fmt::format(":{}", *port);
  // An empty path is still written as "/". Otherwise each segment brings its own slash, so "a" and
  // "" give "/a/".
  if (path.empty()) out += "/";
  for (const auto& segment : path) out += "/" + segment;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

}  // namespace tvk::net
