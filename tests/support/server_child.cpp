#include "support/server_child.hpp"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace fennowick::test {
namespace {

[[noreturn]] void child_main(const ServerHandoff& handoff,
                             const std::function<void(const std::string&)>& body) {
  // A child left waiting or hung would outlive a test process stopped by its time limit.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  try {
    body(handoff.receive());
  } catch (const std::exception& error) {
    ADD_FAILURE() << "the child threw: " << error.what();
  }
  std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

// The child's wait status, or -1 when it cannot be waited for.
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

ServerChild::ServerChild(const std::function<void(const std::string&)>& body) {
  // A forked child would write the parent's pending output a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) child_main(handoff_, body);
}

ServerChild::~ServerChild() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  wait_for(pid_);
}

::testing::AssertionResult ServerChild::run(const HttpsServer& server) {
  if (pid_ <= 0) return ::testing::AssertionFailure() << "the child was already run";
  try {
    handoff_.publish(server);
  } catch (const std::exception&) {
    // The child ended before it was handed the server: its status says how.
  }
  const int status = wait_for(pid_);
  pid_ = -1;
  if (status == -1) return ::testing::AssertionFailure() << "cannot wait for the child";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  if (WIFEXITED(status)) {
    return ::testing::AssertionFailure()
           << "the child failed (status " << WEXITSTATUS(status) << "); see its failures above";
  }
  return ::testing::AssertionFailure() << "the child was killed by signal " << WTERMSIG(status);
}

}  // namespace fennowick::test
