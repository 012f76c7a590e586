// A test body run in a child process forked before the test's HTTPS server starts: the child
// copies none of the server's threads (one of them could hold a lock at the fork, and the
// child would hang on it), and it begins with empty process-wide set-once state (workspace
// root, log settings).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/https_server.hpp"
#include "support/server_handoff.hpp"

namespace fennowick::test {

class ServerChild {
 public:
  /// Forks the child now. It waits for `run`, then calls `body` with the server's base URL
  /// (its client environment applied) and ends with status 0, or 1 when an assertion failed
  /// in it or it threw. It dies with the test process.
  explicit ServerChild(const std::function<void(const std::string& base_url)>& body);
  /// Kills a child that was never run.
  ~ServerChild();
  ServerChild(const ServerChild&) = delete;
  ServerChild& operator=(const ServerChild&) = delete;

  /// Hands `server` to the child and waits for it to end: success when it ended with status
  /// 0; its failed assertions are in the test's output.
  ::testing::AssertionResult run(const HttpsServer& server);

 private:
  ServerHandoff handoff_;
  pid_t pid_ = -1;
};

}  // namespace fennowick::test
