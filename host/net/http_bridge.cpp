#include "net/http_bridge.h"

#include <curl/curl.h>

#include <chrono>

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

struct Collected {
  ResponseHead head;
  std::string body;
};

TransferOutcome send_to_api_host(const Transport& transport, WireRequest request, Collected& into) {
  TransferOptions options;
  options.allow_redirect = [](const Url& url) { return is_allowed_api_url(url); };
  return perform(
      transport, std::move(request), options, [&](const ResponseHead& head) { into.head = head; },
      [&](std::string_view piece) {
        into.body.append(piece);
        return true;
      });
}

Json decoded_response(const Collected& got) {
  return api_response(got.head.status, decode_text(got.body, charset_of(got.head.content_type())),
                      got.head.filtered_headers());
}

// The quoted file name of a form part, escaped as browsers do so that it
// cannot end the header early.
std::string quoted_filename(std::string_view name) {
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

}  // namespace

Result<Json> http_request(const Transport& transport, const ApiRequest& req) {
  auto url = parse_url(req.url);
  if (!url || !is_allowed_api_url(*url))
    return Error::format("Refusing request to unapproved host: {}", req.url);
  WireRequest request{*url, wire_method(req.method), req.headers, req.body, nullptr};
  Collected got;
  auto outcome = send_to_api_host(transport, std::move(request), got);
  if (!outcome.head_received)
    return Error::format("Request failed: {} (url: {}, method: {})", *outcome.error, req.url,
                         req.method);
  if (outcome.error) return Error::format("Read body failed: {}", *outcome.error);
  return decoded_response(got);
}

Result<Json> upload_attachment(const Transport& transport, const UploadAttachmentArgs& args) {
  auto url = parse_url(args.url);
  if (!url || !is_allowed_api_url(*url))
    return Error::format("Refusing request to unapproved host: {}", args.url);
  WireRequest request{*url, "POST", {}, std::nullopt, nullptr};
  if (!args.token.empty()) request.headers.emplace_back("Authorization", "Bearer " + args.token);
  std::string disposition =
      "Content-Disposition: form-data; name=\"file\"; filename=" + quoted_filename(args.filename);
  request.make_form = [&args, disposition](void* curl) {
    curl_mime* form = curl_mime_init(static_cast<CURL*>(curl));
    curl_mimepart* part = curl_mime_addpart(form);
    // Our own disposition line and no file name given to libcurl: libcurl
    // would otherwise guess a Content-Type for the part from its extension.
    curl_slist* headers = curl_slist_append(nullptr, disposition.c_str());
    curl_mime_headers(part, headers, 1);
    curl_mime_data(part, reinterpret_cast<const char*>(args.data.data()), args.data.size());
    return form;
  };
  Collected got;
  auto outcome = send_to_api_host(transport, std::move(request), got);
  if (!outcome.head_received)
    return Error::format("Upload failed: {} (url: {})", *outcome.error, args.url);
  if (outcome.error) return Error::format("Read body failed: {}", *outcome.error);
  return decoded_response(got);
}

Result<Json> fetch_public_url(Transport transport, std::string_view text) {
  auto url = parse_url(text);
  if (!url || !is_public_https_url(*url))
    return Error("URL must be a public https address (no localhost, no private IPs)");
  if (!transport.address_allowed) transport.address_allowed = is_public_socket_address;
  transport.use_proxy = false;
  TransferOptions options;
  options.allow_redirect = [](const Url& next) { return is_public_https_url(next); };
  options.timeout = std::chrono::seconds(20);

  ResponseHead head;
  std::string body;
  std::size_t length = 0;  // counted past the limit, so the error can name it
  auto outcome = perform(
      transport, WireRequest{*url, "GET", {}, std::nullopt, nullptr}, options,
      [&](const ResponseHead& h) { head = h; },
      [&](std::string_view piece) {
        length += piece.size();
        if (body.size() <= kPublicFetchLimit)
          body.append(piece.substr(0, kPublicFetchLimit + 1 - body.size()));
        return true;
      });
  if (outcome.client_failed) return Error::format("Client build failed: {}", *outcome.error);
  if (!outcome.head_received) return Error::format("Request failed: {}", *outcome.error);
  if (outcome.error) return Error::format("Read body failed: {}", *outcome.error);
  if (length > kPublicFetchLimit)
    return Error::format("Response too large ({} bytes, limit {})", length, kPublicFetchLimit);
  return api_response(head.status, utf8_lossy(body), head.filtered_headers());
}

}  // namespace tvk::net
