// A forwarding proxy on 127.0.0.1 inside the test process: it answers CONNECT
// requests by opening a tunnel to the named host and port, and records every
// target it was asked for. The Windows tests use one that the server program beside wine runs
// (`server_program.cpp`), which records its targets in a file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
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

#ifndef _WIN32
  /// The port it listens on.
  int port() const {
    return port_;
  }

  /// Appends each target, a line each, to `file` too, for a test in another process.
  void record_to(std::filesystem::path file);
#endif

 private:
  struct Running;

  int port_ = 0;
  std::unique_ptr<Running> running_;
};

}  // namespace fennowick::test
