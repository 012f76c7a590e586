#include "support/background_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/child_exit.hpp"

namespace fennowick::test {
namespace {

constexpr auto HANG_GUARD = std::chrono::seconds(60);

// A missing file gives an empty string, e.g. when `err()` is called before the child has opened
// its output files; `ec` keeps `exists` from throwing.
std::string read_if_there(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec) ? read_file(p) : std::string();
}

}  // namespace

BackgroundRun::BackgroundRun(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv{fennowick_binary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // Environment and argument arrays are built before the fork, so the child does only system calls
  // before `execve`.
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
  // A child that cannot set up its streams exits 126, which `finish()` reports as it stands; 127
  // is left for a failed `execve`.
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

// `status_` of -1 means not yet reaped; a reaped pid cannot be waited for again, so the status is
// kept here. A `waitpid` result of 0 (still going) or -1 both count as running.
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

std::map<std::string, std::optional<std::string>> holding_at(const std::string& name) {
  return {{"LD_PRELOAD", FENNOWICK_HOLD_OPEN}, {"FENNOWICK_TEST_HOLD", name}};
}

bool held_at(const std::filesystem::path& file, const std::function<bool()>& still_running) {
  const std::filesystem::path waiting = file.string() + ".waiting";
  std::error_code ec;
  const auto there = [&] { return std::filesystem::exists(waiting, ec); };
  // The second `there()` tells a run that reached the hold from one that ended first: if the run
  // exits early, `eventually` returns true but `there()` is false.
  return eventually([&] { return there() || !still_running(); }) && there();
}

bool release_held(const std::filesystem::path& file, std::string_view text,
                  const std::function<bool()>& still_running) {
  if (!held_at(file, still_running)) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // Only once the text is in place: the run opens the file as soon as this appears.
  std::ofstream release(file.string() + ".release");
  // True only when both the text and the release marker were written.
  return out.good() && release.good();
}

}  // namespace fennowick::test
