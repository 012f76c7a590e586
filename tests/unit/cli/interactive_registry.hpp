// Shared pieces of the interactive command tests: a local registry, handed
// to a child that was forked before the registry's server started (a child
// forked while the server's threads run could inherit a lock one of them
// held and hang), and a child body that runs as an interactive run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/registry_source.hpp"
#include "support/https_server.hpp"
#include "utils/error.hpp"
#include "utils/logs.hpp"

namespace fennowick::test {

/// An HTTPS registry on 127.0.0.1 that this process trusts.
struct InteractiveRegistry {
  HttpsServer server;
  ClientEnvScope env{server.client_env()};
  cli::RegistrySource source = cli::registry_source_at(server.base_url());

  /// Serves a registry document listing `providers` as (slug, name) pairs;
  /// an empty name leaves the entry without one.
  void serve_providers(const std::vector<std::pair<std::string, std::string>>& providers) {
    std::string body = "{\"providers\": {";
    for (std::size_t i = 0; i < providers.size(); ++i) {
      const auto& [slug, name] = providers[i];
      if (i > 0) body += ", ";
      body += "\"" + slug + "\": {\"path\": \"p/" + slug + ".toml\"";
      if (!name.empty()) body += ", \"name\": \"" + name + "\"";
      body += "}";
    }
    body += "}}";
    server.serve("/v1/templates/registry.json", body);
  }

  /// Makes the registry answer with a server error.
  void go_down() { server.serve("/v1/templates/registry.json", "down", 500); }
};

/// Tells a forked child where the registry is, once it runs: create it
/// before the child, `publish` after starting the server, `receive` in the child.
class RegistryHandoff {
 public:
  RegistryHandoff() {
    if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
  }
  ~RegistryHandoff() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  RegistryHandoff(const RegistryHandoff&) = delete;
  RegistryHandoff& operator=(const RegistryHandoff&) = delete;

  /// Parent side: sends the base URL and the client environment, one per line.
  void publish(const InteractiveRegistry& registry) const {
    std::string text = registry.server.base_url() + "\n";
    for (const auto& [key, value] : registry.server.client_env())
      text += key + (value ? "=" + *value : std::string()) + "\n";
    text += "\n";
    if (::write(fds_[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("cannot reach the child");
    }
  }

  /// Child side: waits for `publish`, applies the environment, returns the source.
  cli::RegistrySource receive() const {
    std::vector<std::string> lines;
    std::string line;
    char c = 0;
    while (::read(fds_[0], &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.empty()) break;
      lines.push_back(std::move(line));
      line.clear();
    }
    if (lines.empty()) throw std::runtime_error("no registry was published");
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const auto eq = lines[i].find('=');
      if (eq == std::string::npos) {
        ::unsetenv(lines[i].c_str());
      } else {
        ::setenv(lines[i].substr(0, eq).c_str(), lines[i].substr(eq + 1).c_str(), 1);
      }
    }
    return cli::registry_source_at(lines[0]);
  }

 private:
  int fds_[2] = {-1, -1};
};

/// A forked child's body: `body` run as an interactive run with the source
/// from `handoff`, its error chain written to standard output as "FAILED: "
/// and the messages; exit status 0, or 1 after an error.
inline std::function<int()> interactive_child(
    const RegistryHandoff& handoff, std::function<void(const cli::RegistrySource&)> body) {
  return [&handoff, body = std::move(body)] {
    utils::logs::init({true, utils::logs::Level::debug});
    try {
      body(handoff.receive());
    } catch (const std::exception& error) {
      std::string text = "FAILED:";
      for (const std::string& message : utils::error::error_chain(error))
        text += " " + message + ";";
      std::printf("%s\n", text.c_str());
      return 1;
    }
    return 0;
  };
}

}  // namespace fennowick::test
