// Tells a child process where a local HTTPS server is when the child was forked before the
// server started: a child forked while the server's threads run could inherit a lock one of
// them held at the fork and hang.
#pragma once

#include <string>

#include "support/https_server.hpp"

namespace fennowick::test {

class ServerHandoff {
 public:
  /// Opens the channel between the two sides: create it before the fork. Throws when it cannot.
  ServerHandoff();
  ~ServerHandoff();
  ServerHandoff(const ServerHandoff&) = delete;
  ServerHandoff& operator=(const ServerHandoff&) = delete;

  /// Parent side: sends `server`'s base URL and client environment; throws when the child
  /// cannot be reached.
  void publish(const HttpsServer& server) const;

  /// Child side: waits for `publish`, applies the client environment to this process and
  /// returns the base URL; throws when nothing was published.
  std::string receive() const;

 private:
  int parent_ = -1;
  int child_ = -1;
};

}  // namespace fennowick::test
