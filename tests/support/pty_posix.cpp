/*
 * Runs a program on a pseudo-terminal and answers its prompts. run_in_pty forks onto a new
 * terminal with forkpty. The child goes through exec_at_terminal, which sets the terminal
 * environment, then options.env so the caller can override it, then the folder, before execv. The
 * parent collects everything shown into out and types each answer once its question appears. It
 * reaps the child when reading stops.
 */
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "support/child_exit.hpp"
#include "support/env.hpp"
#include "support/pty.hpp"

namespace fennowick::test {

bool pseudo_terminals() {
  return true;
}

void set_terminal_environment() {
  for (const char* name : {"FENNOWICK_CI", "NO_COLOR", "CI"})
    set_env(name, std::nullopt);
  set_env("TERM", "xterm-256color");
}

void exec_at_terminal(const std::vector<std::string>& argv, const RunOptions& options) {
  set_terminal_environment();
  for (const auto& [key, value] : options.env)
    set_env(key, value);
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
  std::vector<char*> args;
  for (const auto& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

RunResult run_in_pty(const std::vector<std::string>& argv, const RunOptions& options,
                     const std::vector<Answer>& answers) {
  int master = -1;
  winsize size{};
  // The window is 24 rows at the requested width; with no width the terminal's default size is
  // kept.
  if (options.columns) size = winsize{24, *options.columns, 0, 0};
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, options.columns ? &size : nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) exec_at_terminal(argv, options);
  RunResult result;
  std::size_t answered = 0;
  std::size_t matched = 0;
  char buffer[4096];
  while (true) {
    pollfd fd{master, POLLIN, 0};
    // Ten seconds with nothing to read, or a poll error, ends the run.
    if (::poll(&fd, 1, 10000) <= 0) break;  // a hung child ends the read
    const auto count = ::read(master, buffer, sizeof buffer);
    if (count > 0) {
      result.out.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;  // EIO: the child closed its side
    }
    // Each question is searched only past the previous match, so two answers with the same
    // question need it shown twice. With "Name?" asked twice, the first "Name?" takes the first
    // answer, and the second answer waits for a later one.
    for (; answered < answers.size(); ++answered) {
      const Answer& answer = answers[answered];
      const std::size_t at = result.out.find(answer.question, matched);
      if (at == std::string::npos) break;
      matched = at + answer.question.size();
      if (::write(master, answer.keys.data(), answer.keys.size()) < 0)
        throw std::runtime_error("cannot type into the terminal");
    }
  }
  ::close(master);
  result.status = wait_for_exit(pid);
  return result;
}

}  // namespace fennowick::test
