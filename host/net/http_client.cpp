#include "net/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <glib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace tvk::net {

namespace {

constexpr int kMaxRedirects = 10;

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool is_tchar(unsigned char c) {
  if (g_ascii_isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, CurlDeleter>;
using MimePtr = std::unique_ptr<curl_mime, CurlDeleter>;

SlistPtr make_slist(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const auto& line : lines) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) {
      curl_slist_free_all(list);
      return nullptr;
    }
    list = next;
  }
  return SlistPtr(list);
}

// Everything one curl handle needs while it runs; the callbacks reach it
// through their user pointer.
struct Hop {
  const Transport* transport = nullptr;
  // Response state of the current header block.
  ResponseHead head;
  bool head_done = false;
  bool is_redirect = false;
  bool stopped = false;  // we ended the transfer on purpose
  const std::function<void(const ResponseHead&)>* on_head = nullptr;
  const std::function<bool(std::string_view)>* on_body = nullptr;
  std::optional<std::string> refused_address;
  char error_buffer[CURL_ERROR_SIZE] = {};
};

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> location_of(const ResponseHead& head) {
  for (const auto& [name, value] : head.headers)
    if (iequals(name, "location")) return value;
  return std::nullopt;
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  std::string_view line(data, size * count);
  const size_t all = size * count;
  if (line.substr(0, 5) == "HTTP/") {
    hop->head = ResponseHead{};
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      long status = 0;
      for (size_t i = space + 1; i < line.size() && g_ascii_isdigit(line[i]); ++i)
        status = status * 10 + (line[i] - '0');
      hop->head.status = status;
    }
    return all;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) {
    if (hop->head.status >= 100 && hop->head.status < 200) return all;  // interim response
    hop->head_done = true;
    if (is_redirect_status(hop->head.status) && location_of(hop->head)) {
      hop->is_redirect = true;
      hop->stopped = true;
      return 0;  // the redirect's own body is not needed
    }
    (*hop->on_head)(hop->head);
    return all;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return all;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  hop->head.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return all;
}

size_t on_body_piece(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  if (!(*hop->on_body)(std::string_view(data, size * count))) {
    hop->stopped = true;
    return 0;
  }
  return size * count;
}

curl_socket_t open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* hop = static_cast<Hop*>(user);
  const auto& allowed = hop->transport->address_allowed;
  if (allowed && !allowed(&address->addr, address->addrlen)) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (address->family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address->addr)->sin_addr, text, sizeof text);
    if (address->family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address->addr)->sin6_addr, text,
                sizeof text);
    hop->refused_address = text;
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

CURLcode add_extra_ca(CURL*, void* ssl_ctx, void* user) {
  auto* hop = static_cast<Hop*>(user);
  FILE* file = std::fopen(hop->transport->extra_ca_file.c_str(), "re");
  if (file == nullptr) return CURLE_SSL_CACERT_BADFILE;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  int added = 0;
  while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  std::fclose(file);
  return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return iequals(h.first, name); });
}

void remove_headers(HeaderList& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const auto& h) {
    return std::any_of(names.begin(), names.end(), [&](auto n) { return iequals(h.first, n); });
  });
}

std::string describe(CURLcode code, const Hop& hop) {
  if (hop.refused_address && code == CURLE_COULDNT_CONNECT)
    return fmt::format("refused to connect to non-public address {}", *hop.refused_address);
  if (hop.error_buffer[0] != '\0') return hop.error_buffer;
  return curl_easy_strerror(code);
}

// One hop on `curl`. Fills `hop`; answers the curl result.
CURLcode run_hop(CURL* curl, const WireRequest& request, Hop& hop,
                 std::optional<std::chrono::steady_clock::time_point> deadline, MimePtr& form) {
  curl_easy_reset(curl);
  std::string href = request.url.href();
  std::vector<std::string> lines;
  for (const auto& [name, value] : request.headers)
    lines.push_back(value.empty() ? name + ";" : name + ": " + value);
  // libcurl would add its own Content-Type for a plain body and an Expect
  // for a large one; the page sets the headers it wants.
  const bool has_payload = request.method == "POST" || request.method == "PUT" ||
                           request.method == "PATCH";
  const bool sends_fields = !request.make_form && (request.body || has_payload);
  if (sends_fields && !has_header(request.headers, "content-type")) lines.emplace_back("Content-Type:");
  if (!has_header(request.headers, "expect")) lines.emplace_back("Expect:");
  SlistPtr header_list = make_slist(lines);
  std::vector<std::string> connect_to;
  if (!hop.transport->connect_to.empty()) connect_to.push_back("::" + hop.transport->connect_to);
  SlistPtr connect_list = make_slist(connect_to);
  SlistPtr resolve_list = make_slist(hop.transport->resolve);

  curl_easy_setopt(curl, CURLOPT_URL, href.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, hop.error_buffer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body_piece);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());
  if (connect_list) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect_list.get());
  if (resolve_list) curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve_list.get());
  if (!hop.transport->use_proxy) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  if (hop.transport->address_allowed) {
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &hop);
  }
  if (!hop.transport->extra_ca_file.empty()) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, add_extra_ca);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &hop);
  }
  if (deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return CURLE_OPERATION_TIMEDOUT;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  }

  if (request.make_form) {
    form.reset(request.make_form(curl));
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form.get());
  } else if (sends_fields) {
    // POST, PUT and PATCH without a body still send an empty one.
    const char* data = request.body ? request.body->data() : "";
    curl_off_t size = request.body ? static_cast<curl_off_t>(request.body->size()) : 0;
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, size);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data);
  }
  if (request.method != "POST") {
    if (request.method == "GET" && !request.body) {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }
  return curl_easy_perform(curl);
}

}  // namespace

std::string ResponseHead::content_type() const {
  for (const auto& [name, value] : headers)
    if (iequals(name, "content-type")) return value;
  return {};
}

Json ResponseHead::filtered_headers() const {
  Json map = Json::object();
  for (const auto& [name, value] : headers) {
    bool printable = std::all_of(value.begin(), value.end(), [](char ch) {
      auto c = static_cast<unsigned char>(ch);
      return c == '\t' || (c >= 0x20 && c <= 0x7E);
    });
    if (!printable) continue;
    std::string key = name;
    for (auto& c : key) c = g_ascii_tolower(c);
    if (!g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr)) continue;
    map[key] = value;
  }
  return map;
}

std::string wire_method(std::string_view method) {
  gchar* upper = g_utf8_strup(method.data(), static_cast<gssize>(method.size()));
  std::string text = upper ? upper : "";
  g_free(upper);
  for (const char* known : {"PUT", "POST", "PATCH", "DELETE"})
    if (text == known) return known;
  return "GET";
}

std::optional<std::string> header_problem(std::string_view name, std::string_view value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(),
                                   [](char c) { return is_tchar(static_cast<unsigned char>(c)); }))
    return "invalid HTTP header name";
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return "invalid HTTP header value";
  }
  return std::nullopt;
}

TransferOutcome perform(const Transport& transport, WireRequest request,
                        const TransferOptions& options,
                        const std::function<void(const ResponseHead&)>& on_head,
                        const std::function<bool(std::string_view)>& on_body) {
  global_init();
  for (const auto& [name, value] : request.headers)
    if (auto problem = header_problem(name, value)) return {false, *problem};
  CurlPtr curl(curl_easy_init());
  if (!curl) return {false, "could not create the HTTP client", true};
  request.url.fragment.reset();
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (options.timeout) deadline = std::chrono::steady_clock::now() + *options.timeout;

  for (int redirects = 0;; ++redirects) {
    Hop hop;
    hop.transport = &transport;
    hop.on_head = &on_head;
    hop.on_body = &on_body;
    MimePtr form;
    CURLcode code = run_hop(curl.get(), request, hop, deadline, form);
    if (hop.is_redirect) {
      if (redirects == kMaxRedirects) return {false, "too many redirects"};
      auto next = parse_url(*location_of(hop.head), &request.url);
      if (!next) {
        // A target that does not parse is not followed; the 3xx is the answer.
        hop.is_redirect = false;
        on_head(hop.head);
        return {true, std::nullopt};
      }
      if (next->scheme != "https" || !options.allow_redirect || !options.allow_redirect(*next))
        return {false, fmt::format("redirect to a refused address: {}", next->href())};
      if (next->host != request.url.host || next->port_or_default() != request.url.port_or_default())
        remove_headers(request.headers,
                       {"authorization", "cookie", "proxy-authorization", "x-api-key", "x-goog-api-key"});
      long status = hop.head.status;
      if (status == 301 || status == 302 || status == 303) {
        request.body.reset();
        request.make_form = nullptr;
        remove_headers(request.headers,
                       {"content-type", "content-length", "content-encoding", "transfer-encoding"});
        request.method = "GET";
      }
      next->fragment.reset();
      request.url = std::move(*next);
      continue;
    }
    if (code == CURLE_OK || (hop.stopped && hop.head_done)) return {hop.head_done, std::nullopt};
    return {hop.head_done, describe(code, hop)};
  }
}

}  // namespace tvk::net
