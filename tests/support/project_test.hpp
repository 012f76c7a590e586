// A fixture for runs of the built binary in a workspace: the folder "project" of a temporary
// directory, with an empty ".fennowick" in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/process.hpp"
#include "support/pty.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {

/// The terminal of a run: the answers typed to its questions, and its width (none: left unset).
struct AtTerminal {
  std::vector<Answer> answers{};
  std::optional<unsigned short> columns{};
};

class ProjectTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path root = dir.mkdir("project");
  std::filesystem::path app = dir.mkdir("project/.fennowick");

  /// The binary run with `args` in the project, in pipes set up by `options`.
  RunResult run(const std::vector<std::string>& args, RunOptions options = {}) const {
    options.cwd = root;
    return run_fennowick(args, options);
  }

  /// The binary run with `args` in the project at `terminal`.
  RunResult at_terminal(std::vector<std::string> args, const AtTerminal& terminal = {}) const {
    args.insert(args.begin(), fennowick_binary().string());
    return run_in_pty(args, {.cwd = root, .columns = terminal.columns}, terminal.answers);
  }

  /// Whether `relative` names an entry under the project (a dangling link counts).
  bool exists(const std::string& relative) const { return test::entry_exists(root / relative); }
};

}  // namespace fennowick::test
