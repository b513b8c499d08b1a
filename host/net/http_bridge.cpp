/*
 * Carries out the page's web requests on top of start_transfer and turns the outcome into one Json
 * answer or an error. API calls and uploads accept approved hosts and share send_to_api_host;
 * public fetches take public https addresses and also check the IP addresses behind the name, at
 * connect time or, with a proxy, by resolving first. What arrives is gathered in an object the
 * handlers own together, because the start functions can return before the transfer ends. The
 * blocking variants wrap the start functions in wait_for.
 */
#include "net/http_bridge.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <glib.h>

#include "net/text_decode.h"
#include "net/url_checks.h"

namespace tvk::net {

namespace {

Json api_response(long status, std::string body, Json headers) {
  Json out = Json::object();
  out["status"] = status;
  out["body"] = std::move(body);
  out["headers"] = std::move(headers);
  return out;
}

// What one call gathers on the network thread.
struct Collected {
  ResponseHead head;
  std::string body;
  // Set when the answer passed the limit: the announced or received size.
  std::optional<std::uint64_t> too_large;
};

// The whole value has to be one decimal number that fits 64 bits. A header such as "12, 12" fails
// that and is passed over, so a later one may still answer. With no usable header the result is
// empty, and the size is then checked as the body arrives.
std::optional<std::uint64_t> content_length(const ResponseHead& head) {
  for (const auto& [name, value] : head.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "content-length") != 0) continue;
    std::uint64_t length = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error == std::errc() && end == value.data() + value.size()) return length;
  }
  return std::nullopt;
}

// Gathers the answer, ending the transfer at once when it outgrows `limit`.
// `finish` gets what was gathered and the outcome.
using Finish = std::function<void(Collected&, const TransferOutcome&)>;

void send_to_api_host(const Transport& transport, WireRequest request, std::optional<std::size_t> limit,
                      Finish finish) {
  TransferOptions options;
  // The caller has checked the first address; a redirect has to pass the same test, or an approved
  // host could send the request elsewhere.
  options.allow_redirect = [](const Url& url) { return is_allowed_api_url(url); };
  auto got = std::make_shared<Collected>();
  TransferHandlers handlers;
  handlers.on_head = [got, limit](const ResponseHead& head) {
    got->head = head;
    auto announced = content_length(head);
    // An announced size above the limit ends the transfer before any body is held; a size equal to
    // the limit passes.
    if (limit && announced && *announced > *limit) {
      got->too_large = *announced;
      return false;
    }
    return true;
  };
  handlers.on_body = [got, limit](std::string_view piece) {
    // Checked before appending, so the held text stays within the limit. With 67108860 bytes held,
    // a piece of 10 is refused and 67108870 is reported.
    if (limit && got->body.size() + piece.size() > *limit) {
      got->too_large = got->body.size() + piece.size();
      // Assigning a new string lets the large buffer go now, where clear() would normally keep it.
      got->body = std::string();
      return false;
    }
    got->body.append(piece);
    return true;
  };
  handlers.on_end = [got, finish = std::move(finish)](TransferOutcome outcome) { finish(*got, outcome); };
  start_transfer(transport, std::move(request), std::move(options), std::move(handlers));
}

Json decoded_response(const Collected& got) {
  return api_response(got.head.status, decode_text(got.body, charset_of(got.head.content_type())),
                      got.head.filtered_headers());
}

// The quoted file name of a form part, escaped as browsers do so that it
// cannot end the header early.
std::string quoted_filename(std::string_view name) {
  // For example, the name a"b.txt comes out as "a%22b.txt", outer quotes included.
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else if (c == '\0') {
      out += "%00";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> resolve_with_system(const std::string& host) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> out;
  // A failed lookup gives an empty list, which refused_through_proxy turns into a refusal.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = a->ai_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
    if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) && inet_ntop(a->ai_family, raw, text, sizeof text))
      out.emplace_back(text);
  }
  freeaddrinfo(found);
  return out;
}

// Wraps the text in a socket address so that the check used at connect time serves here too. Text
// that is neither IPv4 nor IPv6 counts as not public.
bool is_public_address_text(const std::string& text) {
  sockaddr_in v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    return is_public_socket_address(reinterpret_cast<sockaddr*>(&v4), sizeof v4);
  }
  sockaddr_in6 v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    return is_public_socket_address(reinterpret_cast<sockaddr*>(&v6), sizeof v6);
  }
  return false;
}

// Why a name must not be fetched through a proxy, or nothing.
std::optional<std::string> refused_through_proxy(const Transport& transport, const Url& url) {
  std::string host = url.host;
  // An IPv6 host stands in brackets in the URL, which the resolver does not take: "[::1]" becomes
  // "::1".
  if (url.host_kind == HostKind::ipv6) host = host.substr(1, host.size() - 2);
  auto addresses = transport.resolve_name ? transport.resolve_name(host) : resolve_with_system(host);
  if (addresses.empty()) return fmt::format("Could not resolve host: {}", host);
  // One non-public address is enough to refuse the name, since it is not known here which one the
  // proxy will connect to.
  for (const auto& address : addresses)
    if (!is_public_address_text(address))
      return fmt::format("refused to connect to non-public address {}", address);
  return std::nullopt;
}

}  // namespace

std::string system_proxy_for(std::string_view host) {
  // A variable set to an empty string counts as unset, and the next name is tried.
  std::string proxy = env("https_proxy");
  if (proxy.empty()) proxy = env("HTTPS_PROXY");
  if (proxy.empty()) proxy = env("all_proxy");
  if (proxy.empty()) proxy = env("ALL_PROXY");
  if (proxy.empty()) return {};
  std::string no_proxy = env("no_proxy");
  if (no_proxy.empty()) no_proxy = env("NO_PROXY");
  std::string name(host);
  if (name.size() > 2 && name.front() == '[') name = name.substr(1, name.size() - 2);
  for (auto& c : name) c = g_ascii_tolower(c);
  std::string_view rest = no_proxy;
  while (!rest.empty()) {
    // Commas and spaces both separate, so "a, b" yields an empty entry between the two, which is
    // skipped.
    auto end = rest.find_first_of(", ");
    std::string entry(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (entry.empty()) continue;
    if (entry == "*") return {};
    if (entry.front() == '.') entry.erase(0, 1);
    for (auto& c : entry) c = g_ascii_tolower(c);
    // A parent domain has to match at a dot: the entry "b.c" covers "b.c" and "a.b.c" but not
    // "xb.c".
    if (name == entry || (name.size() > entry.size() && name.ends_with(entry) &&
                          name[name.size() - entry.size() - 1] == '.'))
      return {};
  }
  return proxy;
}

void start_http_request(const Transport& transport, const ApiRequest& req, Completion done) {
  auto url = parse_url(req.url);
  if (!url || !is_allowed_api_url(*url))
    return done(Error::format("Refusing request to unapproved host: {}", req.url));
  WireRequest request{*url, wire_method(req.method), req.headers, req.body, nullptr};
  send_to_api_host(transport, std::move(request), kApiResponseLimit,
                   [done = std::move(done), url = req.url, method = req.method](
                       Collected& got, const TransferOutcome& outcome) {
                     // This test has to come first. A transfer stopped by a handler after its head
                     // is reported without an error, so an oversized answer would otherwise be
                     // returned as a success with an empty body.
                     if (got.too_large)
                       return done(Error::format("Response too large ({} bytes, limit {})", *got.too_large,
                                                 kApiResponseLimit));
                     if (!outcome.head_received)
                       return done(Error::format("Request failed: {} (url: {}, method: {})", *outcome.error,
                                                 url, method));
                     if (outcome.error) return done(Error::format("Read body failed: {}", *outcome.error));
                     done(decoded_response(got));
                   });
}

void start_upload_attachment(const Transport& transport, const UploadAttachmentArgs& args, Completion done) {
  auto url = parse_url(args.url);
  if (!url || !is_allowed_api_url(*url))
    return done(Error::format("Refusing request to unapproved host: {}", args.url));
  WireRequest request{*url, "POST", {}, std::nullopt, nullptr};
  if (!args.token.empty()) request.headers.emplace_back("Authorization", "Bearer " + args.token);
  std::string disposition =
      "Content-Disposition: form-data; name=\"file\"; filename=" + quoted_filename(args.filename);
  // The form is built later, on the network thread, and again when a 307 or 308 redirect resends
  // it, so the callback owns a copy of the bytes that outlives `args`.
  auto data = std::make_shared<Bytes>(args.data);
  request.make_form = [data, disposition](void* curl) {
    curl_mime* form = curl_mime_init(static_cast<CURL*>(curl));
    curl_mimepart* part = curl_mime_addpart(form);
    // Our own disposition line and no file name given to libcurl: libcurl
    // would otherwise guess a Content-Type for the part from its extension.
    curl_slist* headers = curl_slist_append(nullptr, disposition.c_str());
    // The 1 hands the header list over to the part, which frees it along with the form.
    curl_mime_headers(part, headers, 1);
    curl_mime_data(part, reinterpret_cast<const char*>(data->data()), data->size());
    return form;
  };
  // No size limit is given here, so too_large stays unset and is not looked at.
  send_to_api_host(transport, std::move(request), std::nullopt,
                   [done = std::move(done), url = args.url](Collected& got, const TransferOutcome& outcome) {
                     if (!outcome.head_received)
                       return done(Error::format("Upload failed: {} (url: {})", *outcome.error, url));
                     if (outcome.error) return done(Error::format("Read body failed: {}", *outcome.error));
                     done(decoded_response(got));
                   });
}

void start_fetch_public_url(Transport transport, std::string_view text, Completion done) {
  auto url = parse_url(text);
  if (!url || !is_public_https_url(*url))
    return done(Error("URL must be a public https address (no localhost, no private IPs)"));
  TransferOptions options;
  options.timeout = std::chrono::seconds(20);
  // No pooled connection: each one passes the address checks below.
  transport.fresh_connections = true;
  if (transport.use_proxy && transport.proxy.empty()) transport.proxy = system_proxy_for(url->host);
  if (!transport.use_proxy || transport.proxy.empty()) {
    // A direct connection: with use_proxy off, set_up_hop also disables a proxy from the
    // environment, so the address check sees the site's own address, on redirects as well.
    transport.use_proxy = false;
    if (!transport.address_allowed) transport.address_allowed = is_public_socket_address;
    options.allow_redirect = [](const Url& next) { return is_public_https_url(next); };
  } else {
    // The connect-time guard would see the proxy, not the site.
    transport.address_allowed = nullptr;
    if (auto refused = refused_through_proxy(transport, *url))
      return done(Error::format("Request failed: {}", *refused));
    // The lambda runs after this function has returned, so it keeps its own copy of the transport.
    // A redirect target is resolved and checked like the first name.
    options.allow_redirect = [transport](const Url& next) {
      return is_public_https_url(next) && !refused_through_proxy(transport, next);
    };
  }

  struct Fetched {
    ResponseHead head;
    std::string body;
    std::size_t length = 0;  // counted past the limit, so the error can name it
  };
  auto got = std::make_shared<Fetched>();
  TransferHandlers handlers;
  handlers.on_head = [got](const ResponseHead& h) {
    got->head = h;
    return true;
  };
  handlers.on_body = [got](std::string_view piece) {
    got->length += piece.size();
    // Keeps at most one byte more than the limit while the count goes on. With 10485760 bytes
    // held, a piece of 100 adds one byte to the body and makes the length 10485860.
    if (got->body.size() <= kPublicFetchLimit)
      got->body.append(piece.substr(0, kPublicFetchLimit + 1 - got->body.size()));
    return true;
  };
  handlers.on_end = [got, done = std::move(done)](TransferOutcome outcome) {
    // Tested before head_received, because no head has arrived in this case either and the message
    // would be the wrong one.
    if (outcome.client_failed) return done(Error::format("Client build failed: {}", *outcome.error));
    if (!outcome.head_received) return done(Error::format("Request failed: {}", *outcome.error));
    if (outcome.error) return done(Error::format("Read body failed: {}", *outcome.error));
    if (got->length > kPublicFetchLimit)
      return done(Error::format("Response too large ({} bytes, limit {})", got->length, kPublicFetchLimit));
    // The body is read as UTF-8 whatever charset the answer names, unlike in decoded_response.
    done(api_response(got->head.status, utf8_lossy(got->body), got->head.filtered_headers()));
  };
  start_transfer(transport, WireRequest{*url, "GET", {}, std::nullopt, nullptr}, std::move(options),
                 std::move(handlers));
}

Result<Json> http_request(const Transport& transport, const ApiRequest& req) {
  // Capturing by reference works because wait_for does not return until `done` has been called.
  return wait_for([&](Completion done) { start_http_request(transport, req, std::move(done)); });
}

Result<Json> upload_attachment(const Transport& transport, const UploadAttachmentArgs& args) {
  return wait_for([&](Completion done) { start_upload_attachment(transport, args, std::move(done)); });
}

Result<Json> fetch_public_url(Transport transport, std::string_view url) {
  return wait_for([&](Completion done) { start_fetch_public_url(std::move(transport), url, std::move(done)); });
}

}  // namespace tvk::net
