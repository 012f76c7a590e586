// A first deploy against a slow registry: a local HTTPS registry (127.0.0.1, a certificate
// authority made for the run) answers every request after a set delay and publishes 14
// providers with all five kinds. For each delay it times `deploy --no-cache` (a child process
// of its own per run, as the command would be) and prints the ratio to the chain floor: the
// delay times the longest chain of requests a deploy waits on, the registry document, then a
// provider's provider.toml, then one of its templates; a run without delay shows the rest of a
// deploy's cost. A warm run then shows how many requests a deploy makes once the cache is
// filled.
//
//   registry_bench [runs]                          the figures
//   registry_bench --deploy <base> <dir> [--no-cache]   one deploy (used by the above)
#include <fcntl.h>
#include <spawn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "cli/deploy/deploy.hpp"
#include "support/child_exit.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"
#include "utils/error.hpp"
#include "utils/hash.hpp"
#include "utils/logs.hpp"

extern char** environ;

namespace fennowick::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int PROVIDERS = 14;
// A kind's key in provider.toml, its text form, and where its file lands.
struct Kind {
  const char* key;
  const char* name;
  const char* target;
};
constexpr Kind KINDS[] = {
    {"commands", "command", "commands/{{command.name}}.md"},
    {"instructions", "instruction", "AGENTS.md"},
    {"mcp", "mcp", "mcp.json"},
    {"skills", "skill", "skills/{{skill.name}}"},
    {"ignore", "agent-ignore", "ignore"},
};
// The longest chain of requests a deploy waits on, one after the other: the registry document,
// a provider's provider.toml, then one of its templates.
constexpr int CHAIN = 3;

std::string provider_name(int i) {
  return fmt::format("tool-{:02}", i);
}

// Publishes every provider's files and the registry document, each answer after `delay`.
void publish(test::HttpsServer& server, std::chrono::milliseconds delay) {
  const auto serve = [&](const std::string& path, std::string body) {
    server.serve(path, {.status = 200, .body = std::move(body), .headers = {}, .delay = delay});
  };
  std::string providers;
  for (int i = 0; i < PROVIDERS; ++i) {
    const std::string name = provider_name(i);
    const std::string dir = "/v1/providers/" + name + "/";
    std::string toml;
    std::string checksums;
    for (const Kind& kind : KINDS) {
      const std::string file = std::string(kind.name) + ".hbs";
      // The MCP target is JSON, which a later deploy merges into.
      const std::string text = std::string_view(kind.name) == "mcp"
                                   ? std::string("{\"servers\": {{{json mcp.servers}}}}")
                                   : fmt::format("{} {}\n", name, kind.name);
      serve(dir + file, text);
      toml += fmt::format(
          "[providers.{}.{}]\ntemplate = '{}'\ntarget = '{{{{dir.workspace}}}}/.{}/{}'\n", name,
          kind.key, server.url(dir + file), name, kind.target);
      checksums += fmt::format("\"{}\": \"{}\", ", file, utils::hash::sha256_hex(text));
    }
    serve(dir + "provider.toml", toml);
    checksums += fmt::format("\"provider.toml\": \"{}\"", utils::hash::sha256_hex(toml));
    providers += fmt::format("{}\"{}\": {{\"path\": \"{}provider.toml\", \"checksums\": {{{}}}}}",
                             i == 0 ? "" : ", ", name, dir, checksums);
  }
  serve("/v1/templates/registry.json", "{\"providers\": {" + providers + "}}");
}

// A workspace with one item of every kind, targeting every provider.
void write_workspace(const test::TempDir& dir) {
  std::string targets;
  for (int i = 0; i < PROVIDERS; ++i)
    targets += fmt::format("{}'{}'", i == 0 ? "" : ", ", provider_name(i));
  dir.write("ws/.fennowick/config.toml",
            "features = ['command', 'instruction', 'mcp', 'skill', 'agent-ignore']\n"
            "targets = [" +
                targets + "]\n");
  dir.write("ws/.fennowick/commands/review.md", "---\nname: review\ndescription: d\n---\nReview");
  dir.write("ws/.fennowick/skills/pdf/SKILL.md", "---\nname: pdf\ndescription: d\n---\nUse it");
  dir.write("ws/.fennowick/mcp.jsonc", "{\"$schema\": \"s\", \"servers\": {}}");
  dir.write("ws/.fennowick/INSTRUCTIONS.md", "Be kind.");
  dir.write("ws/.fennowick/.agentignore", "secret.txt\n");
}

// Runs this program's deploy mode in a child process; returns its wall-clock time.
double timed_deploy(const std::string& self, const std::string& base, const fs::path& dir,
                    bool no_cache) {
  std::vector<std::string> args = {self, "--deploy", base, (dir / "ws").string()};
  if (no_cache) args.emplace_back("--no-cache");
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Not at a terminal: nothing animates and no question is asked.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw Error("cannot start the deploy");
  const int status = test::wait_for_exit(pid);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (status != 0) throw Error("the deploy failed");
  return seconds;
}

int figures(const std::string& self, int runs) {
  test::TempDir dir;
  write_workspace(dir);
  ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  fmt::print("{} providers x {} kinds, {} runs each (median)\n", PROVIDERS, std::size(KINDS), runs);
  fmt::print("{:>8}  {:>12}  {:>10}  {:>8}\n", "delay", "--no-cache", "floor", "ratio");
  // Without a delay the run shows what a deploy costs besides waiting on the network.
  for (const int delay_ms : {0, 100, 300}) {
    // Room for every download at once: the server is not what is measured.
    test::HttpsServer server(128);
    const test::ClientEnvScope env(server.client_env());
    publish(server, std::chrono::milliseconds(delay_ms));
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
      times.push_back(timed_deploy(self, server.base_url(), dir.path(), true));
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double floor = CHAIN * delay_ms / 1000.0;
    if (delay_ms == 0) {
      fmt::print("{:>6}ms  {:>11.3f}s  {:>10}  {:>8}\n", delay_ms, median, "-", "-");
    } else {
      fmt::print("{:>6}ms  {:>11.3f}s  {:>9.3f}s  {:>7.2f}x\n", delay_ms, median, floor,
                 median / floor);
    }
    if (delay_ms == 300) {
      const std::size_t before = server.requests();
      timed_deploy(self, server.base_url(), dir.path(), false);
      fmt::print("warm run: {} request(s) (cold run: {})\n", server.requests() - before,
                 before / static_cast<std::size_t>(runs));
    }
  }
  return 0;
}

int deploy(const std::string& base, const fs::path& workspace, bool no_cache) {
  utils::logs::init({false, utils::logs::Level::warn});
  cli::DeployOptions options;
  options.dir = workspace;
  options.no_cache = no_cache;
  try {
    cli::deploy::run_deploy(options, templates::remote::FetchPolicy{base});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", utils::error::format_error_chain(error).c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace fennowick::bench

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--deploy" && args.size() >= 3) {
    return fennowick::bench::deploy(std::string(args[1]), args[2],
                                    args.size() > 3 && args[3] == "--no-cache");
  }
  const int runs = args.empty() ? 5 : std::max(1, std::atoi(argv[1]));
  try {
    return fennowick::bench::figures(std::filesystem::canonical("/proc/self/exe").string(), runs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "registry_bench: %s\n", error.what());
    return 1;
  }
}
