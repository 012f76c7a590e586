// Shared pieces of the interactive command tests: a local registry that
// forked children trust, and a child body that runs as an interactive run.
#pragma once

#include "cli/registry_source.hpp"
#include "support/https_server.hpp"
#include "utils/error.hpp"
#include "utils/logs.hpp"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fennowick::test {

/// An HTTPS registry on 127.0.0.1 that this process and its children trust.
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

/// A forked child's body: `body` run as an interactive run, its error chain
/// written to standard output as "FAILED: " and the messages; exit status 0,
/// or 1 after an error.
inline std::function<int()> interactive_child(std::function<void()> body) {
  return [body = std::move(body)] {
    utils::logs::set_log_settings({true, utils::logs::Level::debug});
    try {
      body();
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
