/*
 * Passes a server's base URL and client environment to a child forked before the server started,
 * over a Unix socket pair opened in the constructor. publish sends newline-separated lines ending
 * in an empty line from the parent end. receive reads from the child end up to that empty line,
 * applies each variable change to this process and returns the URL.
 */
#include "support/server_handoff.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "support/env.hpp"

namespace fennowick::test {
namespace {

// One line a value, an empty line at the end: the URL, then "NAME=value" to set or "NAME" to
// remove.
std::string encode(const HttpsServer& server) {
  std::string text = server.base_url() + "\n";
  for (const auto& [name, value] : server.client_env())
    text += name + (value ? "=" + *value : std::string()) + "\n";
  return text + "\n";
}

std::vector<std::string> read_lines(int fd) {
  std::vector<std::string> lines;
  std::string line;
  char c = 0;
  // Reading one byte at a time takes nothing past the terminating empty line.
  while (::read(fd, &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    // The empty line ends the message; end of stream before it throws.
    if (line.empty()) return lines;
    lines.push_back(std::move(line));
    line.clear();
  }
  throw std::runtime_error("no server was handed to the child");
}

void apply(const std::string& change) {
  const auto eq = change.find('=');
  // "NAME" removes the variable and "NAME=" sets it empty. The split is at the first '=', so
  // "A=b=c" sets A to "b=c".
  if (eq == std::string::npos) {
    set_env(change, std::nullopt);
  } else {
    set_env(change.substr(0, eq), change.substr(eq + 1));
  }
}

}  // namespace

ServerHandoff::ServerHandoff() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  parent_ = fds[0];
  child_ = fds[1];
}

ServerHandoff::~ServerHandoff() {
  ::close(parent_);
  ::close(child_);
}

void ServerHandoff::publish(const HttpsServer& server) const {
  const std::string text = encode(server);
  // No SIGPIPE when the child is gone: the error says so instead.
  if (::send(parent_, text.data(), text.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(text.size())) {
    // A partial send counts as failure too.
    throw std::runtime_error("cannot reach the child");
  }
}

std::string ServerHandoff::receive() const {
  const std::vector<std::string> lines = read_lines(child_);
  if (lines.empty()) throw std::runtime_error("no server was handed to the child");
  for (std::size_t i = 1; i < lines.size(); ++i)
    apply(lines[i]);
  return lines[0];
}

}  // namespace fennowick::test
