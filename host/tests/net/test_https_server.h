// A small HTTPS server on loopback for the bridge's tests: one request per
// connection unless an answer keeps it alive, answers scripted by the test,
// every request recorded.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tvk::net::testing {

// A socket listening on a free loopback port, which goes to `port`.
int listen_on_loopback(int backlog, int& port);
// Hands every connection made to `listener` to `take`, until `stopping`.
void accept_until(int listener, const std::atomic<bool>& stopping, const std::function<void(int)>& take);

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header (any case), or "<absent>".
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct Scripted {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // sent byte for byte
  std::vector<std::string> pieces;  // the body, written piece by piece
  bool chunked = false;             // else one Content-Length for all pieces
  std::chrono::milliseconds gap{0};  // pause before every piece after the first
  bool drop = false;  // cut the connection after the pieces, without an end
  bool keep_alive = false;  // else "Connection: close" and one request per connection
  std::function<void(std::size_t piece)> before_piece;  // runs on the server's thread
};

class TestHttpsServer {
public:
  using Handler = std::function<Scripted(const RecordedRequest&)>;
  explicit TestHttpsServer(Handler handler);
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<RecordedRequest> requests() const;
  int connections() const { return connections_; }
  // Connections whose TLS handshake resumed an earlier session.
  int resumed() const { return resumed_; }

  // The self-signed certificate every server uses; it names the API hosts,
  // public.example, other.example and localhost.
  static const std::string& ca_file();

private:
  void accept_loop();
  void serve(int fd);
  bool next_request_comes(void* ssl, int fd) const;

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> resumed_{0};
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
  void* ssl_ctx_ = nullptr;
};

}  // namespace tvk::net::testing
