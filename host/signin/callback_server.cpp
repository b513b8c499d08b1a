/*
 * Accepts local connections, collects what each one sends and hands out a request once its headers
 * are complete. wait_for_request drives this on the caller's thread: it looks for a finished
 * request, sleeps in ppoll, then reads and accepts whatever is ready, and starts over. Sockets are
 * non-blocking until an answer is written. A connection's descriptor has one owner at a time: the
 * server's list first, then the CallbackRequest, which can be answered even after the server is
 * gone.
 */
#include "signin/callback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <fmt/format.h>

namespace tvk::signin {

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
// A request line and headers beyond this are no sign-in callback.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr int kBacklog = 16;

// The target of a request line "METHOD SP target SP version", if it has one.
std::optional<std::string> request_target(std::string_view head) {
  // For "GET /callback?code=a HTTP/1.1" the spaces are at 3 and 20, so the target is the 20 - 3 -
  // 1 = 16 characters from index 4.
  auto line = head.substr(0, head.find("\r\n"));
  auto first = line.find(' ');
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  auto second = line.find(' ', first + 1);
  if (second == std::string_view::npos || second == first + 1) return std::nullopt;
  if (!line.substr(second + 1).starts_with("HTTP/")) return std::nullopt;
  return std::string(line.substr(first + 1, second - first - 1));
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    default: return "";
  }
}

void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which by default
    // ends the process. A send may take only part of the data, hence the loop.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

CallbackRequest::CallbackRequest(std::string target, int connection)
    : target_(std::move(target)), connection_(connection) {}

// The source is left with -1, so that its destructor doesn't close the descriptor now owned here.
CallbackRequest::CallbackRequest(CallbackRequest&& other) noexcept
    : target_(std::move(other.target_)), connection_(std::exchange(other.connection_, -1)) {}

CallbackRequest::~CallbackRequest() {
  if (connection_ >= 0) ::close(connection_);
}

void CallbackRequest::respond(int status, std::string_view content_type, std::string_view body) {
  if (connection_ < 0) return;
  // Blocking from here on, but never for long: the answer is small, and a
  // browser that stops reading must not hold the sign-in up.
  int flags = ::fcntl(connection_, F_GETFL);
  if (flags >= 0) ::fcntl(connection_, F_SETFL, flags & ~O_NONBLOCK);
  // Two seconds for each send call, not for the whole answer; a send that runs out of time returns
  // an error and send_all gives up.
  timeval limit{2, 0};
  ::setsockopt(connection_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  send_all(connection_, fmt::format("HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\n"
                                    "Connection: close\r\n\r\n",
                                    status, reason_phrase(status), content_type, body.size()));
  send_all(connection_, body);
  ::shutdown(connection_, SHUT_WR);
  ::close(std::exchange(connection_, -1));
}

Result<std::unique_ptr<CallbackServer>> CallbackServer::bind(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Error(Error::os_error_text(errno));
  // A finished attempt leaves its closed connections in TIME_WAIT; the next
  // attempt must still get the port.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kBacklog) != 0) {
    // Saved first, since close may overwrite errno.
    int code = errno;
    ::close(fd);
    return Error(Error::os_error_text(code));
  }
  return std::unique_ptr<CallbackServer>(new CallbackServer(fd));
}

CallbackServer::~CallbackServer() {
  stop_listening();
  for (auto& c : connections_) ::close(c.fd);
}

void CallbackServer::stop_listening() {
  if (listener_ >= 0) ::close(std::exchange(listener_, -1));
}

Result<std::optional<CallbackRequest>> CallbackServer::wait_for_request(std::chrono::nanoseconds timeout) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that interrupted waits and partial requests don't extend the time-out.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (auto request = take_complete_request()) return std::optional<CallbackRequest>(std::move(*request));

    // Kept from going negative, which ppoll would refuse. A remainder of 1.25 s becomes 1 second
    // and 250000000 nanoseconds.
    auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timespec wait{static_cast<time_t>(seconds.count()),
                  static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};

    // Rebuilt on each pass with the same indices as connections_ and the listener last, which the
    // handling below relies on.
    std::vector<pollfd> watched;
    watched.reserve(connections_.size() + 1);
    for (const auto& c : connections_) watched.push_back({c.fd, POLLIN, 0});
    if (listener_ >= 0) watched.push_back({listener_, POLLIN, 0});
    int n = ::ppoll(watched.data(), watched.size(), &wait, nullptr);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error(Error::os_error_text(errno));
    if (n == 0) return std::optional<CallbackRequest>();

    // Backwards, so that closing one connection leaves the others' indices.
    for (std::size_t i = connections_.size(); i-- > 0;) {
      if (watched[i].revents != 0) read_from(i);
    }
    // Comes after the reads, because accepting adds connections that have no entry in watched.
    if (listener_ >= 0 && watched.back().revents != 0) TRY_VOID(accept_pending());
  }
}

Result<void> CallbackServer::accept_pending() {
  for (;;) {
    // On Linux an accepted socket doesn't inherit the listener's flags; without SOCK_NONBLOCK
    // here, read_from would block in recv.
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      connections_.push_back({fd, {}});
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
    // The peer gave up before we took the connection: not the server's fault.
    if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
    return Error(Error::os_error_text(errno));
  }
}

void CallbackServer::read_from(std::size_t index) {
  auto& c = connections_[index];
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      c.received.append(buffer, static_cast<std::size_t>(n));
      // close_connection erases the element c refers to, so c must not be used afterwards. The
      // limit counts all bytes received, a body included: 65536 pass, 65537 don't.
      if (c.received.size() > kMaxHeaderBytes) return close_connection(index);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of stream or a broken connection: nothing more will come.
    if (c.received.find(kHeaderEnd) == std::string::npos) close_connection(index);
    // A peer that ended its stream after complete headers stays in the list, so that
    // take_complete_request can hand it out; it may still be reading.
    return;
  }
}

std::optional<CallbackRequest> CallbackServer::take_complete_request() {
  for (std::size_t i = 0; i < connections_.size(); ++i) {
    auto end = connections_[i].received.find(kHeaderEnd);
    if (end == std::string::npos) continue;
    auto target = request_target(std::string_view(connections_[i].received).substr(0, end + 2));
    if (!target) {
      // The next connection moves into slot i, so the loop's ++i must land on i again; at 0 the
      // unsigned index wraps round and back.
      close_connection(i--);
      continue;
    }
    int fd = connections_[i].fd;
    // Erased without a close: the descriptor passes to the request returned below.
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    return CallbackRequest(std::move(*target), fd);
  }
  return std::nullopt;
}

void CallbackServer::close_connection(std::size_t index) {
  ::close(connections_[index].fd);
  connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace tvk::signin
