#include "support/background_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/child_exit.hpp"

namespace fennowick::test {
namespace {

constexpr auto HANG_GUARD = std::chrono::seconds(60);

std::string read_if_there(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec) ? read_file(p) : std::string();
}

}  // namespace

BackgroundRun::BackgroundRun(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv{fennowick_binary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = child_environment(options);
  auto c_args = c_strings(argv);
  auto c_env = c_strings(env);
  const std::string out = (output_.path() / "out").string();
  const std::string err = (output_.path() / "err").string();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ != 0) return;
  // What the test process does with signals is not the child's business.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  const int in_fd = ::open("/dev/null", O_RDONLY);
  const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(126);
  ::dup2(in_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
  ::execve(c_args[0], c_args.data(), c_env.data());
  ::_exit(127);
}

BackgroundRun::~BackgroundRun() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    finish();
  }
}

void BackgroundRun::signal(int signal_number) const {
  ::kill(pid_, signal_number);
}

bool BackgroundRun::running() {
  if (status_ != -1) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  status_ = exit_status(status);
  return false;
}

std::string BackgroundRun::err() const {
  return read_if_there(output_.path() / "err");
}

RunResult BackgroundRun::finish() {
  if (status_ == -1) status_ = wait_for_exit(pid_);
  return {status_, read_if_there(output_.path() / "out"), err()};
}

bool eventually(const std::function<bool()>& condition) {
  const auto give_up = std::chrono::steady_clock::now() + HANG_GUARD;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool feed_fifo(const std::filesystem::path& fifo, std::string_view text,
               const std::function<bool()>& reader_running) {
  // A reader that goes away early must not end the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  int fd = -1;
  // Opening without waiting fails until the reader has the pipe open.
  const bool opened = eventually([&] {
    fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 || !reader_running();
  });
  if (!opened || fd < 0) return false;
  ::fcntl(fd, F_SETFL, 0);
  bool written = true;
  while (!text.empty() && written) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    written = n > 0 || (n < 0 && errno == EINTR);
    if (n > 0) text.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
  return written;
}

}  // namespace fennowick::test
