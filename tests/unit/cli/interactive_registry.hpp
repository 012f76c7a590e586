// Shared pieces of the interactive command tests: a local registry, a child at a terminal
// that was forked before the registry's server started and is handed it once it runs (see
// `ServerHandoff`), and a child body that runs as an interactive run.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/registry_source.hpp"
#include "support/https_server.hpp"
#include "support/pty_session.hpp"
#include "support/server_handoff.hpp"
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

/// A child's body: given the registry's source, returns the child's exit status.
using RegistryChild = std::function<int(const cli::RegistrySource&)>;

/// A child at a terminal and the registry it talks to. The members start in order: the child
/// is forked first and waits; the registry starts after; `publish` hands it to the child.
struct RegistrySession {
  ServerHandoff handoff;
  PtySession session;
  InteractiveRegistry registry;

  /// Forks `child` at a terminal of `size`, then starts the registry.
  explicit RegistrySession(const RegistryChild& child, PtySize size = {})
      : session([this, &child] { return child_main(child); }, size) {}

  /// In the child: waits for the registry, then runs `child` with its source.
  int child_main(const RegistryChild& child) const {
    return child(cli::registry_source_at(handoff.receive()));
  }

  /// Hands the registry to the waiting child.
  void publish() const { handoff.publish(registry.server); }
};

/// Writes the error chain of `error` to standard output as "FAILED: " and the messages, each
/// followed by ";".
inline void print_failure(const std::exception& error) {
  std::string text = "FAILED:";
  for (const std::string& message : utils::error::error_chain(error))
    text += " " + message + ";";
  std::printf("%s\n", text.c_str());
}

/// A child body: `body` run as an interactive run, its error chain printed (see
/// `print_failure`); exit status 0, or 1 after an error.
inline RegistryChild interactive_child(std::function<void(const cli::RegistrySource&)> body) {
  return [body = std::move(body)](const cli::RegistrySource& source) {
    utils::logs::init({true, utils::logs::Level::debug});
    try {
      body(source);
    } catch (const std::exception& error) {
      print_failure(error);
      return 1;
    }
    return 0;
  };
}

}  // namespace fennowick::test
