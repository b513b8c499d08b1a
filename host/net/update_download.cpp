/*
 * Fetches a file over https into memory and hands `done` either the body or an error text.
 * start_update_download checks the address and gives start_transfer three handlers that share one
 * record: the head and body handlers fill in status, bytes and time of arrival, and the end
 * handler reads them to choose the result. The status phrases serve its error texts, and
 * api_transport builds the connection settings for API requests.
 */
#include "net/update_download.h"

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

namespace tvk::net {

// The views point at literals, so they stay valid for good. A code that is not listed, such as
// 306, gives an empty view, which status_text replaces with a placeholder.
std::string_view reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return {};
  }
}

std::string status_text(long status) {
  auto phrase = reason_phrase(status);
  return fmt::format("{} {}", status, phrase.empty() ? "<unknown status code>" : phrase);
}

void start_update_download(const Transport& transport, std::string_view text,
                           std::function<void(Result<std::string>)> done,
                           std::chrono::milliseconds idle_limit) {
  // The installer is run later, so it never comes over plain http.
  auto url = parse_url(text);
  // A refusal calls `done` on the caller's thread before this function returns, so the caller must
  // be ready for the callback by then.
  if (!url || url->scheme != "https" || !url->has_host())
    return done(Error("download failed: only https addresses are accepted"));

  using Clock = std::chrono::steady_clock;
  // Lives in a shared_ptr because the handlers run after this function has returned, and each of
  // them holds its own reference.
  struct Got {
    long status = 0;
    std::string body;
    Clock::time_point last_byte = Clock::now();
  };
  auto got = std::make_shared<Got>();
  TransferOptions options;
  // Holds a redirect target to the same conditions as the first address, so an https start cannot
  // lead on to plain http.
  options.allow_redirect = [](const Url& next) { return next.scheme == "https" && next.has_host(); };
  options.idle_timeout = idle_limit;
  TransferHandlers handlers;
  handlers.on_head = [got](const ResponseHead& head) {
    // Stored before the verdict is returned, because on_end needs the status of a refused answer
    // for its error text.
    got->status = head.status;
    got->last_byte = Clock::now();
    return head.status >= 200 && head.status <= 299;
  };
  handlers.on_body = [got](std::string_view piece) {
    got->body.append(piece);
    got->last_byte = Clock::now();
    return true;
  };
  // The order of the checks decides the message. The status comes before outcome.error, so a 404
  // is reported as "HTTP 404 Not Found" even when the transfer also ends with an error.
  handlers.on_end = [got, idle_limit, done = std::move(done)](TransferOutcome outcome) {
    if (!outcome.head_received) return done(Error::format("download failed: {}", outcome.error.value_or("no answer")));
    if (got->status < 200 || got->status > 299)
      return done(Error::format("download failed: HTTP {}", status_text(got->status)));
    if (outcome.error) {
      // A stall is a failed download, not a read error of a flowing body.
      bool stalled = Clock::now() - got->last_byte >= idle_limit;
      // With a limit of 120 seconds, an error 120 seconds or more after the last byte reads
      // "download failed", and one that comes 3 seconds after it reads "download read failed".
      return done(Error::format("{}: {}", stalled ? "download failed" : "download read failed", *outcome.error));
    }
    // Moves the body out instead of copying it, which matters for a large file. Nothing reads
    // `got` after this.
    done(std::move(got->body));
  };
  WireRequest request;
  request.url = std::move(*url);
  request.method = "GET";
  start_transfer(transport, std::move(request), std::move(options), std::move(handlers));
}

// The environment is looked at only when TVK_TEST_HOOKS is set at build time. Otherwise the result
// is a default Transport.
Transport api_transport() {
  Transport transport;
#if TVK_TEST_HOOKS
  // The proxy is turned off together with the fixed address, so that a proxy setting does not come
  // between the two.
  if (const char* address = std::getenv("TVK_STANDIN_ADDR")) {
    transport.connect_to = address;
    transport.use_proxy = false;
  }
  if (const char* ca = std::getenv("TVK_STANDIN_CA")) transport.extra_ca_file = ca;
#endif
  return transport;
}

}  // namespace tvk::net
