// Runs a program to completion, capturing its two output streams.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fennowick::test {

struct RunOptions {
  /// Working directory of the child (the test's own when empty).
  std::filesystem::path cwd{};
  /// Variables to set (a value) or remove (absent) on top of the test's
  /// environment. FENNOWICK_CI, NO_COLOR and TERM are cleared by default so
  /// that runs do not depend on the caller's shell.
  std::map<std::string, std::optional<std::string>> env{};
  /// Bytes fed to standard input (closed afterwards).
  std::string input{};
  /// Pipes only: run the child in a session of its own, without a controlling terminal, so
  /// that what it reads from the terminal (its width) does not depend on the caller's.
  bool detached = false;
  /// Pseudo-terminal only: the window's width in columns (none: the size is left unset).
  std::optional<unsigned short> columns{};
};

struct RunResult {
  int status = -1;  ///< exit status, or 128 + signal number
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

/// The environment a child gets: the test's own with `options.env` applied (FENNOWICK_CI,
/// NO_COLOR and TERM cleared first), as NAME=VALUE texts.
std::vector<std::string> child_environment(const RunOptions& options);

/// Pointers to the texts of `items` followed by a null pointer, for exec calls; they point
/// into `items`.
std::vector<char*> c_strings(std::vector<std::string>& items);

/// Runs `argv` (argv[0] is the program path) and waits for it.
RunResult run_process(const std::vector<std::string>& argv, const RunOptions& options = {});

/// Runs the built fennowick binary with `args`.
RunResult run_fennowick(const std::vector<std::string>& args, const RunOptions& options = {});

/// Path of the built fennowick binary.
std::filesystem::path fennowick_binary();

}  // namespace fennowick::test
