/*
 * Runs HTTPS transfers on one background thread around a libcurl multi handle. start_transfer
 * checks the headers, makes an easy handle and queues the Transfer; the thread's loop configures
 * it with set_up_hop, drives it and passes the answer through on_header_line and on_body_piece to
 * the caller's handlers. Redirects are not left to libcurl: after_hop either rewrites the request
 * for another pass or yields the outcome that finish hands to on_end. Handlers thus run on that
 * thread, where a slow one holds up the other transfers; on_end runs on the caller's thread when
 * start_transfer fails early.
 */
#include "net/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <variant>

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

// Reached from start_transfer on whatever thread calls it and from the network thread's
// constructor, so the once flag keeps libcurl's global set-up to a single run.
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

// Null stands for an empty input as well as for a failed append. On failure libcurl leaves the old
// list as it was, so it has to be freed here.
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

using Clock = std::chrono::steady_clock;

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> location_of(const ResponseHead& head) {
  for (const auto& [name, value] : head.headers)
    if (iequals(name, "location")) return value;
  return std::nullopt;
}

}  // namespace

// One call's transfer. Touched only on the network thread once started.
class Transfer {
public:
  Transport transport;
  // Rewritten in place by after_hop, so after a redirect this is the current hop's request and no
  // longer the caller's.
  WireRequest request;
  TransferOptions options;
  TransferHandlers handlers;
  // A fixed point in time for the whole call: redirects share it instead of getting a fresh
  // timeout.
  std::optional<Clock::time_point> deadline;
  int redirects = 0;
  // Set once, when the outcome is delivered. It makes a late cancel, or a second finish, do
  // nothing.
  bool ended = false;

  CurlPtr curl;
  MimePtr form;
  // libcurl keeps pointers to these lists without copying them, so they must live until the hop is
  // over.
  SlistPtr header_list, connect_list, resolve_list;
  std::string href;
  // Moved on by header lines and body pieces, and read by end_idle.
  Clock::time_point last_byte;

  // State of the current hop.
  ResponseHead head;
  bool head_done = false;
  bool is_redirect = false;
  bool stopped = false;  // we ended the transfer on purpose
  // Written by open_socket and read by describe, since libcurl itself reports no more than a
  // failed connection.
  std::optional<std::string> refused_address;
  char error_buffer[CURL_ERROR_SIZE] = {};

  // Clears what belongs to one response. The redirect count and the deadline are left alone
  // because they run across hops.
  void reset_hop() {
    head = ResponseHead{};
    head_done = is_redirect = stopped = false;
    refused_address.reset();
    error_buffer[0] = '\0';
  }
};

namespace {

// libcurl calls this once per header line. Returning anything but the full length makes it abort
// the transfer with an error, so `stopped` is set first to let after_hop tell a deliberate end
// from a real failure.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->last_byte = Clock::now();
  std::string_view line(data, size * count);
  const size_t all = size * count;
  // A status line starts a new head, which drops the headers of an interim response before it. The
  // digits after the first space are the status: "HTTP/2 200" gives 200.
  if (line.substr(0, 5) == "HTTP/") {
    t->head = ResponseHead{};
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      long status = 0;
      for (size_t i = space + 1; i < line.size() && g_ascii_isdigit(line[i]); ++i)
        status = status * 10 + (line[i] - '0');
      t->head.status = status;
    }
    return all;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // The blank line closes the head, so this is the point where the headers are complete and a
  // decision can be made.
  if (line.empty()) {
    if (t->head.status >= 100 && t->head.status < 200) return all;  // interim response
    t->head_done = true;
    // A redirect status without a Location has nowhere to go and is passed on as an ordinary
    // answer. The caller's on_head does not see a redirect that is going to be followed.
    if (is_redirect_status(t->head.status) && location_of(t->head)) {
      t->is_redirect = true;
      t->stopped = true;
      return 0;  // the redirect's own body is not needed
    }
    if (!t->handlers.on_head(t->head)) {
      t->stopped = true;
      return 0;
    }
    return all;
  }
  // A line without a colon, or with an empty name, is ignored and the transfer goes on.
  auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return all;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  t->head.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return all;
}

size_t on_body_piece(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->last_byte = Clock::now();
  if (!t->handlers.on_body(std::string_view(data, size * count))) {
    t->stopped = true;
    return 0;
  }
  return size * count;
}

// libcurl calls this with the resolved address just before connecting, so a public name that
// points to a private address is caught here. CURL_SOCKET_BAD makes that attempt fail, and the
// text is kept for the message.
curl_socket_t open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(user);
  const auto& allowed = t->transport.address_allowed;
  if (allowed && !allowed(&address->addr, address->addrlen)) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (address->family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address->addr)->sin_addr, text, sizeof text);
    if (address->family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address->addr)->sin6_addr, text,
                sizeof text);
    t->refused_address = text;
    return CURL_SOCKET_BAD;
  }
  // The close-on-exec flag keeps the socket from being inherited by programs this process starts.
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Adds the file's certificates to the store libcurl has already prepared, so they extend the
// system's list and do not replace it. A file that yields no certificate fails the connection.
CURLcode add_extra_ca(CURL*, void* ssl_ctx, void* user) {
  auto* t = static_cast<Transfer*>(user);
  FILE* file = std::fopen(t->transport.extra_ca_file.c_str(), "re");
  if (file == nullptr) return CURLE_SSL_CACERT_BADFILE;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  int added = 0;
  while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    // The store holds its own reference, so this one is released whether or not the add succeeded.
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

// The refused address is named only for a failed connection. A host may have several addresses: if
// one is refused, another connects and the transfer fails later, the later failure is the one to
// report. libcurl's detailed text comes next, and its general one last.
std::string describe(CURLcode code, const Transfer& t) {
  if (t.refused_address && code == CURLE_COULDNT_CONNECT)
    return fmt::format("refused to connect to non-public address {}", *t.refused_address);
  if (t.error_buffer[0] != '\0') return t.error_buffer;
  return curl_easy_strerror(code);
}

// Sets the handle up for the transfer's current hop. `tls_sessions` is the
// network thread's shared TLS session cache.
CURLcode set_up_hop(Transfer& t, CURLSH* tls_sessions) {
  CURL* curl = t.curl.get();
  // The reset drops the previous hop's options but keeps the handle, so everything needed is set
  // again below. It comes before the form and the lists are replaced, while the pointers libcurl
  // holds to them are still valid.
  curl_easy_reset(curl);
  t.reset_hop();
  t.form.reset();
  const WireRequest& request = t.request;
  t.href = request.url.href();
  // In libcurl's notation "Name;" sends a header with an empty value, while "Name:" removes the
  // header. An empty value therefore needs the semicolon to reach the server.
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
  t.header_list = make_slist(lines);
  std::vector<std::string> connect_to;
  // The two empty fields before the target match any host and any port, so every connection of
  // this transfer goes to the given place.
  if (!t.transport.connect_to.empty()) connect_to.push_back("::" + t.transport.connect_to);
  t.connect_list = make_slist(connect_to);
  t.resolve_list = make_slist(t.transport.resolve);

  curl_easy_setopt(curl, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(curl, CURLOPT_URL, t.href.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Redirects come back to after_hop, which checks the target and strips headers before another
  // request is sent.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A connection taken from the pool opens no socket and would skip the check in open_socket, so
  // an address check also forces a new connection.
  if (t.transport.fresh_connections || t.transport.address_allowed) {
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  } else {
    // Other calls keep their connections in the multi handle's pool and
    // resume TLS sessions when a new connection is needed.
    curl_easy_setopt(curl, CURLOPT_SHARE, tls_sessions);
  }
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // The system's bundle alone, without the certificate folder: only then
  // does libcurl load the store once and share it, instead of parsing every
  // certificate again for each of a thousand waiting connections.
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t.error_buffer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body_piece);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, t.header_list.get());
  if (t.connect_list) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, t.connect_list.get());
  if (t.resolve_list) curl_easy_setopt(curl, CURLOPT_RESOLVE, t.resolve_list.get());
  // An empty string turns proxies off, including those in the environment. With use_proxy on and
  // no proxy named, the option stays untouched and libcurl reads the environment itself.
  if (!t.transport.use_proxy) {
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
  } else if (!t.transport.proxy.empty()) {
    curl_easy_setopt(curl, CURLOPT_PROXY, t.transport.proxy.c_str());
  }
  if (t.transport.address_allowed) {
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &t);
  }
  if (!t.transport.extra_ca_file.empty()) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, add_extra_ca);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &t);
  }
  // Each hop gets what is left: with a 20 s limit and 15 s spent, 5000 ms. Nothing left has to
  // fail here, because libcurl takes a timeout of 0 as no limit.
  if (t.deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*t.deadline - Clock::now());
    if (left.count() <= 0) return CURLE_OPERATION_TIMEDOUT;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  }

  if (request.make_form) {
    t.form.reset(request.make_form(curl));
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, t.form.get());
  } else if (sends_fields) {
    // POST, PUT and PATCH without a body still send an empty one.
    const char* data = request.body ? request.body->data() : "";
    curl_off_t size = request.body ? static_cast<curl_off_t>(request.body->size()) : 0;
    // The size is given explicitly so that a zero byte does not end the body early. libcurl reads
    // the data from request.body without copying it, so the body must stay unchanged during the
    // hop.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, size);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data);
  }
  // The form or the fields above already make the request a POST. Other methods replace the verb
  // alone, which is how PUT with a body or DELETE without one is sent.
  if (request.method != "POST") {
    if (request.method == "GET" && !request.body) {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }
  t.last_byte = Clock::now();
  return CURLE_OK;
}

// What a finished hop leads to: the next hop's request, or the outcome.
std::variant<std::monostate, TransferOutcome> after_hop(Transfer& t, CURLcode code) {
  // Returning monostate means t.request now describes the next hop and the caller should add the
  // transfer again.
  if (!t.is_redirect) {
    // A handler that stops the transfer makes libcurl report an error. With the head complete that
    // still counts as success, and the handler's owner has to remember why it stopped.
    if (code == CURLE_OK || (t.stopped && t.head_done)) return TransferOutcome{t.head_done, std::nullopt};
    return TransferOutcome{t.head_done, describe(code, t)};
  }
  // The count is compared before it goes up: ten redirects are followed and the eleventh ends the
  // call.
  if (t.redirects++ == kMaxRedirects) return TransferOutcome{false, "too many redirects"};
  // The value is present, because on_header_line marks a redirect only after finding it. A
  // relative location is resolved against the current hop's URL.
  std::string location = *location_of(t.head);
  auto next = parse_url(location, &t.request.url);
  if (!next) {
    // A target that does not parse is not followed; the 3xx is the answer.
    t.handlers.on_head(t.head);
    return TransferOutcome{true, std::nullopt};
  }
  // Without an allow_redirect callback no redirect is accepted.
  if (next->scheme != "https" || !t.options.allow_redirect || !t.options.allow_redirect(*next))
    return TransferOutcome{false, fmt::format("redirect to a refused address: {}", location)};
  WireRequest& request = t.request;
  // Credentials stay with the host and port they were meant for. They are removed from the stored
  // request, so a later redirect back to the first host does not restore them.
  if (next->host != request.url.host || next->port_or_default() != request.url.port_or_default())
    remove_headers(request.headers,
                   {"authorization", "cookie", "proxy-authorization", "x-api-key", "x-goog-api-key"});
  long status = t.head.status;
  // These three turn the request into a GET without body or form, and the headers describing the
  // body go with it. 307 and 308 repeat the method and the payload.
  if (status == 301 || status == 302 || status == 303) {
    request.body.reset();
    request.make_form = nullptr;
    remove_headers(request.headers, {"content-type", "content-length", "content-encoding", "transfer-encoding"});
    request.method = "GET";
  }
  next->fragment.reset();
  request.url = std::move(*next);
  return std::monostate{};
}

// The network thread and its multi handle. Made on first use and kept for
// the life of the process, so no transfer outlives it.
class NetworkThread {
public:
  static NetworkThread& get() {
    static NetworkThread* instance = new NetworkThread;
    return *instance;
  }

  // Both calls just queue the transfer and wake the loop, so they can be made from other threads
  // and return before anything has happened.
  void start(TransferRef t) { post([&] { starting_.push_back(std::move(t)); }); }
  void cancel(TransferRef t) { post([&] { cancelling_.push_back(std::move(t)); }); }

private:
  NetworkThread() {
    global_init();
    multi_ = curl_multi_init();
    // Idle connections kept for reuse; more only while calls are running.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 32L);
    // Used on this thread alone, so it needs no locks.
    tls_sessions_ = curl_share_init();
    curl_share_setopt(tls_sessions_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    std::thread([this] { run(); }).detach();
  }

  template <typename F>
  void post(F&& add) {
    {
      std::lock_guard lock(mutex_);
      add();
    }
    // Interrupts the loop's poll, which could otherwise sleep for up to a second before noticing
    // the new entry.
    curl_multi_wakeup(multi_);
  }

  // Delivers the outcome at most once. The handle leaves the multi handle before it is freed;
  // on_done has already taken it out of running_, so it is not removed twice. Clearing the
  // handlers releases what they captured, and on_end runs last, with no lock held, so it may start
  // or cancel a transfer.
  void finish(const TransferRef& t, TransferOutcome outcome) {
    if (t->ended) return;
    t->ended = true;
    if (running_.erase(t->curl.get()) != 0) curl_multi_remove_handle(multi_, t->curl.get());
    auto on_end = std::move(t->handlers.on_end);
    t->handlers = {};
    t->curl.reset();
    t->form.reset();
    if (on_end) on_end(std::move(outcome));
  }

  // The entry in running_ keeps the transfer alive while libcurl holds bare pointers into it. A
  // failed set-up ends the call before it gets that far.
  void add(const TransferRef& t) {
    CURLcode code = set_up_hop(*t, tls_sessions_);
    if (code != CURLE_OK) return finish(t, TransferOutcome{false, describe(code, *t)});
    running_.emplace(t->curl.get(), t);
    curl_multi_add_handle(multi_, t->curl.get());
  }

  void on_done(CURL* curl, CURLcode code) {
    auto found = running_.find(curl);
    if (found == running_.end()) return;
    // A copy of the reference is taken first, since erasing the map entry could otherwise destroy
    // the transfer.
    TransferRef t = found->second;
    running_.erase(found);
    curl_multi_remove_handle(multi_, curl);
    auto next = after_hop(*t, code);
    if (auto* outcome = std::get_if<TransferOutcome>(&next)) return finish(t, std::move(*outcome));
    // The next hop reuses the same easy handle, which is why it was removed from the multi handle
    // before being configured again.
    add(t);
  }

  // Transfers quiet for longer than their idle limit end as failed reads.
  void end_idle(Clock::time_point now) {
    // Collected first and ended afterwards, because finish erases from running_ and would disturb
    // the loop over it.
    std::vector<TransferRef> idle;
    for (const auto& [curl, t] : running_)
      if (t->options.idle_timeout && now - t->last_byte >= *t->options.idle_timeout) idle.push_back(t);
    for (const auto& t : idle) {
      std::chrono::duration<double> quiet = *t->options.idle_timeout;
      finish(t, TransferOutcome{t->head_done, fmt::format("no data received for {:g} s", quiet.count())});
    }
  }

  void run() {
    for (;;) {
      std::vector<TransferRef> starting, cancelling;
      {
        // The queues are emptied under the lock and worked on without it. A callback that posts
        // again would otherwise wait for a lock its own thread holds.
        std::lock_guard lock(mutex_);
        starting.swap(starting_);
        cancelling.swap(cancelling_);
      }
      for (const auto& t : starting) {
        if (!t->ended) add(t);
      }
      // Cancels come after starts, so a transfer queued for both in the same round is added and
      // then ended, and its on_end still runs.
      for (const auto& t : cancelling) {
        TransferOutcome outcome{t->head_done, std::nullopt};
        outcome.cancelled = true;
        finish(t, std::move(outcome));
      }
      int still_running = 0;
      curl_multi_perform(multi_, &still_running);
      int left = 0;
      // The message may become invalid once its handle is removed, so the handle and result are
      // passed by value before on_done does that.
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) on_done(message->easy_handle, message->data.result);
      }
      end_idle(Clock::now());
      // libcurl shortens the wait to its own next timer; the second is for
      // the idle checks.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  CURLM* multi_ = nullptr;
  CURLSH* tls_sessions_ = nullptr;
  std::mutex mutex_;
  // The two queues are shared and guarded by mutex_; running_ belongs to the network thread and
  // needs no lock.
  std::vector<TransferRef> starting_, cancelling_;
  std::unordered_map<CURL*, TransferRef> running_;
};

}  // namespace

std::string ResponseHead::content_type() const {
  for (const auto& [name, value] : headers)
    if (iequals(name, "content-type")) return value;
  return {};
}

// Names are put in lower case, so "ETag" and "etag" share a key and the last value wins. A value
// with a byte outside tab and printable ASCII drops that header instead of failing the answer.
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

// Case does not matter: "patch" gives "PATCH". A method outside the four listed is sent as GET.
std::string wire_method(std::string_view method) {
  gchar* upper = g_utf8_strup(method.data(), static_cast<gssize>(method.size()));
  std::string text = upper ? upper : "";
  g_free(upper);
  for (const char* known : {"PUT", "POST", "PATCH", "DELETE"})
    if (text == known) return known;
  return "GET";
}

// A carriage return or line feed in a value would end the line and let the rest pass as another
// header, so control characters other than tab are refused. An empty value and bytes from 0x80 up
// are accepted.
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

TransferRef start_transfer(const Transport& transport, WireRequest request, TransferOptions options,
                           TransferHandlers handlers) {
  auto t = std::make_shared<Transfer>();
  t->transport = transport;
  t->options = std::move(options);
  t->handlers = std::move(handlers);
  // The clock starts here, so time spent waiting in the queue counts too.
  if (t->options.timeout) t->deadline = Clock::now() + *t->options.timeout;
  request.url.fragment.reset();
  t->request = std::move(request);
  for (const auto& [name, value] : t->request.headers) {
    if (auto problem = header_problem(name, value)) {
      // Nothing has been queued yet, so on_end is called directly, before this function returns. A
      // caller must be ready for that.
      auto on_end = std::move(t->handlers.on_end);
      t->ended = true;
      on_end(TransferOutcome{false, *problem});
      return t;
    }
  }
  global_init();
  t->curl.reset(curl_easy_init());
  if (!t->curl) {
    auto on_end = std::move(t->handlers.on_end);
    t->ended = true;
    on_end(TransferOutcome{false, "could not create the HTTP client", true});
    return t;
  }
  NetworkThread::get().start(t);
  return t;
}

// Returns before the transfer has stopped: on_end follows from the network thread with `cancelled`
// set, unless the transfer had already ended. A null reference is ignored.
void cancel_transfer(const TransferRef& transfer) {
  if (transfer) NetworkThread::get().cancel(transfer);
}

// Blocks until the completion is called, so it must not be used on the network thread, which would
// then wait for itself. The promise is shared because a std::function has to be copyable, and it
// takes one result: a second call would throw.
Result<Json> wait_for(const std::function<void(Completion)>& start) {
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto result = promise->get_future();
  start([promise](Result<Json> r) { promise->set_value(std::move(r)); });
  return result.get();
}

void raise_open_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  // Raises the soft limit to the hard one, which needs no privilege: 1,024 of 4,096 becomes 4,096.
  // If the call fails, the old limit stays.
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace tvk::net
