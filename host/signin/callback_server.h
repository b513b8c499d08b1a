// A minimal blocking HTTP/1.1 server on the IPv4 loopback for the sign-in
// callback: it accepts any number of connections (browsers open spare ones
// that never send anything), hands out complete requests by their target,
// and answers each with one short response before closing its connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tvk::signin {

// A received request: its target exactly as sent in the request line, and
// the connection it came on, closed when the request is answered or dropped.
class CallbackRequest {
public:
  CallbackRequest(std::string target, int connection);
  CallbackRequest(CallbackRequest&& other) noexcept;
  CallbackRequest& operator=(CallbackRequest&&) = delete;
  CallbackRequest(const CallbackRequest&) = delete;
  ~CallbackRequest();

  const std::string& target() const { return target_; }

  // Writes the response and closes the connection. A failure to write is
  // ignored: the browser may be gone.
  void respond(int status, std::string_view content_type, std::string_view body);

private:
  std::string target_;
  int connection_;
};

class CallbackServer {
public:
  // Binds 127.0.0.1:`port`. The error is the system's text.
  static Result<std::unique_ptr<CallbackServer>> bind(std::uint16_t port);
  ~CallbackServer();
  CallbackServer(const CallbackServer&) = delete;
  CallbackServer& operator=(const CallbackServer&) = delete;

  // The next complete request, or nothing when none arrived within `timeout`.
  // The error is the system's text of a failed wait or accept.
  Result<std::optional<CallbackRequest>> wait_for_request(std::chrono::nanoseconds timeout);

  // Frees the port; connections already accepted stay open.
  void stop_listening();

private:
  struct Connection {
    int fd;
    std::string received;
  };

  explicit CallbackServer(int listener) : listener_(listener) {}
  Result<void> accept_pending();
  void read_from(std::size_t index);
  std::optional<CallbackRequest> take_complete_request();
  void close_connection(std::size_t index);

  int listener_;
  std::vector<Connection> connections_;
};

}  // namespace tvk::signin
