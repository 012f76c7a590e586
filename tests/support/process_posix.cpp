/*
 * Runs a program as a child process with its standard input, output and error on pipes, feeds it
 * the given input and collects both outputs. run_process creates the pipes, forks, and in the
 * child moves them onto descriptors 0 to 2 before execve with the environment from
 * child_environment. The parent closes the child's ends and hands the rest to pump. pump uses poll
 * to write input and read output together, so neither side stalls on a full pipe. The exit status
 * is collected only after both output pipes have closed.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "support/child_exit.hpp"
#include "support/process.hpp"

namespace fennowick::test {
namespace {

void pump(int in_fd, std::string_view input, int out_fd, int err_fd, RunResult& result) {
  std::size_t written = 0;
  // With no input, stdin closes at once, so the child sees end of file instead of waiting.
  if (input.empty() && in_fd >= 0) ::close(in_fd), in_fd = -1;
  char buffer[65536];
  // Only the two output pipes keep the loop going; stdin is polled only while input remains.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const auto count = ::write(in_fd, input.data() + written, input.size() - written);
        if (count > 0) written += static_cast<std::size_t>(count);
        // A failed write or a completed one closes stdin. A failed write includes EPIPE, which
        // arrives instead of a signal because SIGPIPE is ignored.
        if (count < 0 || written == input.size()) ::close(in_fd), in_fd = -1;
        continue;
      }
      // A hang-up also sets revents; read then returns 0 and the pipe is closed.
      const auto count = ::read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        (fds[i].fd == out_fd ? result.out : result.err)
            .append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  // Covers outputs that closed before all input was written.
  if (in_fd >= 0) ::close(in_fd);
}

}  // namespace

RunResult run_process(const std::vector<std::string>& argv, const RunOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // The copies dup2 makes onto 0 to 2 lose the close-on-exec flag, so the child still has its
  // standard streams after execve.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  auto args = argv;
  auto env = child_environment(options);
  auto c_args = c_strings(args);
  auto c_env = c_strings(env);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (options.detached) ::setsid();
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // 126 means the folder could not be entered and 127 means execve failed. execve does no PATH
    // search, so argv[0] must be a path.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::execve(c_args[0], c_args.data(), c_env.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::signal(SIGPIPE, SIG_IGN);
  RunResult result;
  pump(in_pipe[1], options.input, out_pipe[0], err_pipe[0], result);
  // Waiting only after the outputs closed keeps the child from blocking on a full pipe.
  result.status = wait_for_exit(pid);
  return result;
}

}  // namespace fennowick::test
