/*
 * Runs a CONNECT proxy on a loopback port: one thread accepts clients and starts a thread per
 * connection. Each one reads the request head, records the target, connects to it and answers 200
 * or 502, then relays bytes both ways. `targets`, `journal`, `open` and `connections` are shared
 * and guarded by `mutex`. Teardown shuts the listener down, joins the acceptor, shuts down the
 * client sockets to wake blocked threads, joins those threads, and only then closes the
 * descriptors.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "support/connect_proxy.hpp"
#include "utils/fs.hpp"

namespace fennowick::test {
namespace {

int listen_on_loopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("connect proxy: socket failed");
  // Zeroed, so the port is 0 and the kernel picks a free one; `getsockname` reads the chosen port
  // back into `port`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("connect proxy: cannot listen on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// The request head (up to the blank line), or empty when the peer closed first.
std::string read_head(int fd) {
  std::string head;
  char c = 0;
  // One byte at a time, so nothing past the blank line is consumed; those bytes belong to the
  // tunnel.
  while (!head.ends_with("\r\n\r\n")) {
    if (::read(fd, &c, 1) != 1) return {};
    head.push_back(c);
  }
  return head;
}

// "host:port", the host a name ("localhost", as the Windows tests ask for) or an IPv4 address.
int connect_to(const std::string& target) {
  // Splits at the last colon: "localhost:8080" gives host "localhost" and service "8080". Only the
  // first address `getaddrinfo` returns is tried.
  const auto colon = target.rfind(':');
  if (colon == std::string::npos) return -1;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(target.substr(0, colon).c_str(), target.substr(colon + 1).c_str(), &hints,
                    &found) != 0) {
    return -1;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const bool connected = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
  ::freeaddrinfo(found);
  if (connected) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    // A write of zero bytes counts as failure too, so the loop cannot spin.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies bytes both ways until either side closes.
void relay(int a, int b) {
  std::array<pollfd, 2> fds{pollfd{a, POLLIN, 0}, pollfd{b, POLLIN, 0}};
  std::array<char, 16384> buffer{};
  // Blocks with no timeout; a hangup also sets `revents`, and its `read` of 0 ends the relay.
  while (::poll(fds.data(), fds.size(), -1) > 0) {
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n <= 0 || !write_all(fds[1 - i].fd, buffer.data(), static_cast<std::size_t>(n))) return;
    }
  }
}

}  // namespace

struct ConnectProxy::Running {
  void accept_loop();
  void serve(int client);
  void record(std::string target);

  int listener = -1;
  std::thread acceptor;
  mutable std::mutex mutex;
  std::vector<std::string> targets;
  std::optional<std::filesystem::path> journal;
  std::vector<int> open;
  std::vector<std::thread> connections;
};

ConnectProxy::ConnectProxy() : running_(std::make_unique<Running>()) {
  running_->listener = listen_on_loopback(port_);
  // `listener` is set before the thread starts. The raw pointer stays valid because the destructor
  // joins the thread before `running_` goes.
  running_->acceptor = std::thread([running = running_.get()] { running->accept_loop(); });
}

ConnectProxy::~ConnectProxy() {
  Running& r = *running_;
  ::shutdown(r.listener, SHUT_RDWR);
  r.acceptor.join();
  {
    std::lock_guard lock(r.mutex);
    // Shutting down the client sockets wakes threads blocked in `read_head` or `relay`, so the
    // joins below return.
    for (const int fd : r.open)
      ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& connection : r.connections)
    connection.join();
  // Closed only after every connection thread is joined, so no thread uses a descriptor after it
  // is closed; `serve` itself only shuts its socket down.
  for (const int fd : r.open)
    ::close(fd);
  ::close(r.listener);
}

std::string ConnectProxy::url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(running_->mutex);
  return running_->targets;
}

void ConnectProxy::record_to(std::filesystem::path file) {
  std::lock_guard lock(running_->mutex);
  running_->journal = std::move(file);
}

void ConnectProxy::Running::accept_loop() {
  for (;;) {
    const int client = ::accept(listener, nullptr, nullptr);
    // Fails once the destructor shuts the listener down, which ends this thread.
    if (client < 0) return;
    std::lock_guard lock(mutex);
    open.push_back(client);
    connections.emplace_back([this, client] { serve(client); });
  }
}

void ConnectProxy::Running::serve(int client) {
  const std::string head = read_head(client);
  // "CONNECT host:port HTTP/1.1"
  const auto first_space = head.find(' ');
  const auto second_space = head.find(' ', first_space + 1);
  // For "CONNECT host:443 HTTP/1.1", `first_space` is 7 and the target is "host:443".
  if (head.starts_with("CONNECT ") && second_space != std::string::npos) {
    const std::string target = head.substr(first_space + 1, second_space - first_space - 1);
    record(target);
    const int upstream = connect_to(target);
    const std::string_view answer = upstream >= 0 ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                                  : "HTTP/1.1 502 Bad Gateway\r\n\r\n";
    // Relays only after the 200 answer is fully sent.
    if (write_all(client, answer.data(), answer.size()) && upstream >= 0) relay(client, upstream);
    if (upstream >= 0) ::close(upstream);
  } else if (!head.empty()) {
    const std::string_view answer = "HTTP/1.1 405 Method Not Allowed\r\n\r\n";
    // A request other than CONNECT gets 405; an empty head, from a peer that closed first, gets no
    // answer.
    write_all(client, answer.data(), answer.size());
  }
  ::shutdown(client, SHUT_RDWR);
}

void ConnectProxy::Running::record(std::string target) {
  std::lock_guard lock(mutex);
  // Both the journal append and the push happen under the lock, so the file's lines keep the order
  // of `targets`.
  if (journal) utils::fs::append_file(*journal, target + "\n");
  targets.push_back(std::move(target));
}

}  // namespace fennowick::test
