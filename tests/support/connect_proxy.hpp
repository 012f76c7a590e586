// A forwarding proxy on 127.0.0.1 inside the test process: it answers CONNECT
// requests by opening a tunnel to the named host and port, and records every
// target it was asked for.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fennowick::test {

class ConnectProxy {
 public:
  /// Starts listening on a free port; throws when it cannot.
  ConnectProxy();
  /// Closes every connection and stops.
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  /// "http://127.0.0.1:{port}", the form the proxy variables take.
  std::string url() const;

  /// The targets ("host:port") of the CONNECT requests received so far.
  std::vector<std::string> targets() const;

 private:
  void accept_loop();
  void serve(int client);
  void record(std::string target);

  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<int> open_;
  std::vector<std::thread> connections_;
};

}  // namespace fennowick::test
