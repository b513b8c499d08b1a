/*
 * Answers requests for the page's scheme from the packed assets. Registration creates one
 * PageServer, which the context keeps as the handler's data and deletes when it drops the
 * registration. Each request looks up its path there and finishes with either a not-found error or
 * a 200 response streamed from memory.
 */
#include "shell/page_server.h"

#include <libsoup/soup.h>

#include <string>

#include "config/asset_server.h"
#include "core/glib_ptr.h"

namespace tvk {

namespace {

// Building this also builds the assets, so it is made at registration and not at the first
// request.
struct PageServer {
  explicit PageServer(const AppConfig& c) : config(c), assets(c.assets) {}
  const AppConfig& config;
  PageAssets assets;
};

void serve(WebKitURISchemeRequest* request, PageServer& server) {
  const AppConfig& config = server.config;
  auto served = server.assets.serve(webkit_uri_scheme_request_get_path(request));
  if (!served) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().message().c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The content moves to the heap because the stream may be read after this function returns.
  // GBytes points into that string without copying it and deletes it when the last reference goes.
  auto* bytes_copy = new std::string(std::move(served->bytes));
  GBytesPtr bytes(g_bytes_new_with_free_func(bytes_copy->data(), bytes_copy->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); },
                                             bytes_copy));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  std::string type = served->content_type;
  // Names the encoding for text: "text/html" becomes "text/html; charset=utf-8", while "image/png"
  // stays as it is.
  if (type.starts_with("text/") || type == "application/json") type += "; charset=utf-8";
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  // The policy governs a document, so scripts, styles and images go out without it.
  if (served->is_html) {
    soup_message_headers_append(headers, "Content-Security-Policy", config.content_security_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void serve_page_scheme(WebKitWebContext* context, const AppConfig& config) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Without "secure" the page lacks crypto.subtle and crypto.randomUUID.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  // Lets the scheme take part in cross-origin requests, which WebKit otherwise refuses for a
  // custom scheme.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(
      context, kScheme,
      +[](WebKitURISchemeRequest* request, gpointer server) { serve(request, *static_cast<PageServer*>(server)); },
      // The start page is read ahead from here on, while the window and the web process start.
      new PageServer(config), +[](gpointer server) { delete static_cast<PageServer*>(server); });
}

}  // namespace tvk
