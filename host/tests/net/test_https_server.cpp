/*
 * Runs an HTTP/1.1 server over TLS inside the test process and answers from the test's handler.
 * The constructor loads a certificate made on first use, opens a listening socket and starts an
 * acceptor thread, which starts one worker thread per connection. A worker loops: read a request,
 * record it, call the handler, write the answer. Workers share the request list under a mutex, and
 * the counters and the stop flag as atomics. Handlers run on worker threads, possibly several at
 * once, so state they capture needs its own locking.
 */
#include "test_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "net/url_checks.h"

namespace tvk::net::testing {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The certificate's folder, removed when the test process ends.
struct CertificateDir {
  // Stays empty until mkdtemp has succeeded, which tells the destructor that there is no folder to
  // remove.
  std::string path;
  ~CertificateDir() {
    if (path.empty()) return;
    // rmdir removes only an empty folder, so both files have to go first; another file written
    // there would need its own unlink.
    unlink((path + "/cert.pem").c_str());
    unlink((path + "/key.pem").c_str());
    rmdir(path.c_str());
  }
};

// Returns the path of cert.pem and leaves key.pem beside it. key_file_of relies on these two names
// and on the shared folder.
std::string make_certificate() {
  static CertificateDir holder;
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char dir_template[] = "/tmp/tvk-net-test-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) throw std::runtime_error("mkdtemp failed");
  // Set before openssl runs, so the folder is removed at exit even when the command fails and this
  // function throws.
  holder.path = dir;
  // Clients compare the URL's host with these names, not with the loopback address they connect
  // to. A test that uses a new host name needs it added here.
  std::string san = "subjectAltName=DNS:public.example,DNS:other.example,DNS:localhost";
  for (const auto& host : api_host_allowlist) san += ",DNS:" + host;
  std::string cert = std::string(dir) + "/cert.pem";
  // -nodes leaves the key unencrypted, so loading it later asks for no passphrase.
  std::string command = std::string(TVK_OPENSSL_EXE) +
                        " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                        " -subj /CN=tvk-test -keyout " + dir + "/key.pem -out " + cert +
                        " -addext '" + san + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
  return cert;
}

std::string key_file_of(const std::string& cert) {
  // "/tmp/d/cert.pem" loses its last 8 characters and becomes "/tmp/d/key.pem".
  return cert.substr(0, cert.size() - std::string("cert.pem").size()) + "key.pem";
}

bool write_all(SSL* ssl, std::string_view data) {
  while (!data.empty()) {
    // SSL_write takes its length as an int, hence the cap of 1 MiB a call; the loop goes on with
    // whatever was not yet taken.
    int n = SSL_write(ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until `buffer` holds `needed` bytes past `from`, or fails.
bool read_more(SSL* ssl, std::string& buffer) {
  // One call does one SSL_read and adds at most 16384 bytes, so callers loop until the buffer
  // holds what they need.
  char chunk[16384];
  int n = SSL_read(ssl, chunk, sizeof chunk);
  // Covers a closed connection, an error and the receive timeout set in accept_loop alike.
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// Returns false if the connection ends before the request is complete; serve then leaves without
// recording it. The buffer lives for one call, so this counts on a client that waits for each
// answer before it sends the next request.
bool read_request(SSL* ssl, RecordedRequest& request) {
  std::string buffer;
  std::size_t end;
  // Searches the whole buffer again after each read, so a blank line split between two reads is
  // still found.
  while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
    if (!read_more(ssl, buffer)) return false;
  std::string head = buffer.substr(0, end);
  buffer.erase(0, end + 4);
  std::size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  // In "GET /a HTTP/1.1" the first space is at 3 and the last at 6, so the target takes 6 - 3 - 1
  // = 2 characters, "/a".
  auto sp1 = request_line.find(' '), sp2 = request_line.rfind(' ');
  request.method = request_line.substr(0, sp1);
  request.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  // line_end is the line break before the next header. It becomes npos once the last header is cut
  // out, which ends the loop after that header is stored.
  while (line_end != std::string::npos) {
    std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  // Asks has_header first because header() gives "<absent>" for a missing name, on which stoul
  // would throw.
  if (request.has_header("content-length")) {
    std::size_t length = std::stoul(request.header("content-length"));
    while (buffer.size() < length)
      if (!read_more(ssl, buffer)) return false;
    request.body = buffer.substr(0, length);
  } else if (iequals(request.header("transfer-encoding"), "chunked")) {
    // For "5\r\nhello\r\n" crlf is 1 and size 5: it waits for 1 + 2 + 5 + 2 = 10 bytes, copies 5
    // from offset 3 and erases all 10. The closing "0\r\n\r\n" passes through the same steps, adds
    // nothing and ends the loop.
    for (;;) {
      std::size_t crlf;
      while ((crlf = buffer.find("\r\n")) == std::string::npos)
        if (!read_more(ssl, buffer)) return false;
      std::size_t size = std::stoul(buffer.substr(0, crlf), nullptr, 16);
      while (buffer.size() < crlf + 2 + size + 2)
        if (!read_more(ssl, buffer)) return false;
      request.body += buffer.substr(crlf + 2, size);
      buffer.erase(0, crlf + 2 + size + 2);
      if (size == 0) break;
    }
  }
  return true;
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (iequals(n, name)) return v;
  // Lets a test tell a missing header from one sent with an empty value.
  return "<absent>";
}

bool RecordedRequest::has_header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (iequals(n, name)) return true;
  return false;
}

const std::string& TestHttpsServer::ca_file() {
  // Made once per process on the first call, then shared by the servers and by the clients that
  // must trust it.
  static const std::string file = make_certificate();
  return file;
}

TestHttpsServer::TestHttpsServer(Handler handler) : handler_(std::move(handler)) {
  std::signal(SIGPIPE, SIG_IGN);  // a client that stops reading must not end the test run
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  const std::string& cert = ca_file();
  if (SSL_CTX_use_certificate_file(ctx, cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, key_file_of(cert).c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("cannot load the test certificate");
  ssl_ctx_ = ctx;
  listen_fd_ = listen_on_loopback(64, port_);
  // Started last: the new thread uses the listening socket at once, and its workers use the TLS
  // context.
  acceptor_ = std::thread([this] { accept_loop(); });
}

TestHttpsServer::~TestHttpsServer() {
  stopping_ = true;
  // Only the acceptor adds to workers_, so it must have ended before the list is walked. The
  // context is freed last because workers use it until they are joined.
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
  close(listen_fd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

std::vector<RecordedRequest> TestHttpsServer::requests() const {
  // Returns a copy made under the lock, so a test can look at it while workers go on recording.
  std::lock_guard lock(mutex_);
  return requests_;
}

int listen_on_loopback(int backlog, int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed address leaves the port at 0, so the kernel picks a free one; getsockname then
  // tells which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port = ntohs(addr.sin_port);
  return fd;
}

void accept_until(int listener, const std::atomic<bool>& stopping, const std::function<void(int)>& take) {
  while (!stopping) {
    // Wakes every 20 ms to look at the stop flag, which bounds how long the destructor waits for
    // this loop. The callback runs on this same thread and takes over the descriptor.
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) take(fd);
  }
}

void TestHttpsServer::accept_loop() {
  accept_until(listen_fd_, stopping_, [this](int fd) {
    ++connections_;
    timeval timeout{10, 0};  // a stuck client cannot hold a test forever
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    workers_.emplace_back([this, fd] { serve(fd); });
  });
}

void TestHttpsServer::serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
  SSL_set_fd(ssl, fd);
  bool clean = true;
  if (SSL_accept(ssl) == 1) {
    if (SSL_session_reused(ssl)) ++resumed_;
    for (bool more = true; more;) {
      RecordedRequest request;
      if (!read_request(ssl, request)) break;
      {
        // Recorded before the answer is written, so a client that has its answer finds the request
        // in requests(). The lock is released before the handler runs, which may therefore call
        // requests() itself.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      Scripted answer = handler_(request);
      std::size_t total = 0;
      for (const auto& piece : answer.pieces) total += piece.size();
      std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n";
      for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
      head += answer.chunked ? "Transfer-Encoding: chunked\r\n"
                             : "Content-Length: " + std::to_string(total) + "\r\n";
      head += answer.keep_alive ? "\r\n" : "Connection: close\r\n\r\n";
      bool ok = write_all(ssl, head);
      for (std::size_t i = 0; ok && i < answer.pieces.size(); ++i) {
        if (i > 0 && answer.gap.count() > 0) std::this_thread::sleep_for(answer.gap);
        if (answer.before_piece) answer.before_piece(i);
        const auto& piece = answer.pieces[i];
        if (answer.chunked) {
          char size[32];
          // The size goes out in hexadecimal: 100000 bytes become "186a0". Chunked pieces must not
          // be empty, since a size of 0 marks the end of the body.
          std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
          ok = write_all(ssl, std::string(size) + piece + "\r\n");
        } else {
          ok = write_all(ssl, piece);
        }
      }
      // Leaves before the closing zero chunk and skips SSL_shutdown, so a client reading a chunked
      // body sees it cut off.
      if (answer.drop) {
        clean = false;
        break;
      }
      if (ok && answer.chunked) ok = write_all(ssl, "0\r\n\r\n");
      more = ok && answer.keep_alive && next_request_comes(ssl, fd);
    }
  }
  if (clean) SSL_shutdown(ssl);
  SSL_free(ssl);
  close(fd);
}

// Waits on a kept connection until the client sends again, closes it, or the
// server stops, so that an idle pooled connection never holds up the end.
bool TestHttpsServer::next_request_comes(void* ssl, int fd) const {
  // Bytes that OpenSSL has already taken from the socket and decrypted no longer wake poll, so
  // they are checked first.
  if (SSL_pending(static_cast<SSL*>(ssl)) > 0) return true;
  while (!stopping_) {
    pollfd p{fd, POLLIN, 0};
    // A close by the client also makes the socket readable; read_request then fails and ends the
    // worker's loop.
    if (poll(&p, 1, 20) > 0) return true;
  }
  return false;
}

}  // namespace tvk::net::testing
