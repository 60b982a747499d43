#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 and an ephemeral port, for pages of another origin in
// real-engine tests. One response per connection; records every request path.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace shell::gtk::testing {

// A listening socket on 127.0.0.1 and an ephemeral port, which goes to `port`.
inline int listen_on_loopback(int& port) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 16);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return listener;
}

class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::string content_type = "text/html";
    std::string location;           // set: a redirect
    std::string headers;            // more header lines, each ending in CRLF
    std::size_t missing_bytes = 0;  // announced in Content-Length but never sent
  };
  static Response html(std::string body) { return Response{200, std::move(body), "text/html", "", "", 0}; }
  static Response redirect(std::string location) {
    return Response{302, "", "text/plain", std::move(location), "", 0};
  }
  static Response attachment(std::string body, const std::string& disposition) {
    return Response{
        200, std::move(body), "application/octet-stream", "", "Content-Disposition: " + disposition + "\r\n",
        0};
  }

  explicit LoopbackServer(std::map<std::string, Response> routes) : routes_(std::move(routes)) {
    listener_ = listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
    // The engine opens connections ahead of use and may leave some idle: unblock their reads.
    {
      std::lock_guard lock(mutex_);
      for (int connection : open_) shutdown(connection, SHUT_RDWR);
    }
    for (std::thread& connection : connections_) connection.join();
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return origin() + path; }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  bool requested(const std::string& path) const {
    for (const std::string& seen : requests()) {
      if (seen == path) return true;
    }
    return false;
  }

 private:
  // Each connection on a thread of its own, so that an idle one holds up no other.
  void serve() {
    for (;;) {
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      if (stopping_) {
        close(connection);
        return;
      }
      std::lock_guard lock(mutex_);
      open_.insert(connection);
      connections_.emplace_back([this, connection] { answer(connection); });
    }
  }

  void answer(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = read(connection, buffer, sizeof buffer);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    if (request.find("\r\n\r\n") != std::string::npos) {
      std::string path = request.substr(request.find(' ') + 1);
      path = path.substr(0, path.find(' '));
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(path);
      }
      auto found = routes_.find(path);
      Response response = found == routes_.end() ? Response{404, "", "text/plain", "", "", 0} : found->second;
      std::string head =
          "HTTP/1.1 " + std::to_string(response.status) + " X\r\nContent-Type: " + response.content_type +
          "\r\nContent-Length: " + std::to_string(response.body.size() + response.missing_bytes) +
          "\r\nConnection: close\r\n";
      if (!response.location.empty()) head += "Location: " + response.location + "\r\n";
      head += response.headers;
      std::string whole = head + "\r\n" + response.body;
      (void)!write(connection, whole.data(), whole.size());
    }
    std::lock_guard lock(mutex_);
    open_.erase(connection);
    close(connection);
  }

  std::map<std::string, Response> routes_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::set<int> open_;
  std::vector<std::thread> connections_;
  std::thread thread_;
};

// Accepts connections and reads what arrives, but never answers: a server that hangs.
class SilentServer {
 public:
  SilentServer() {
    listener_ = listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
    std::lock_guard lock(mutex_);
    for (int connection : connections_) close(connection);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Connections accepted so far.
  std::size_t connections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
  }

 private:
  void serve() {
    for (;;) {
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::lock_guard lock(mutex_);
      connections_.push_back(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<int> connections_;
  std::thread thread_;
};

}  // namespace shell::gtk::testing
