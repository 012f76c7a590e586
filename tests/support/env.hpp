// Changes to this process's environment for a test, undone at its end.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennowick::test {

/// Environment changes: a value to set, or absent to remove (the shape of
/// `RunOptions::env`).
using EnvChanges = std::map<std::string, std::optional<std::string>>;

/// Orders environment names as the system tells them apart: exactly on POSIX, without ASCII
/// case on Windows, where `Path` and `PATH` name one variable.
struct EnvNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

/// This process's environment as NAME=VALUE texts (UTF-8).
std::vector<std::string> environment_entries();

/// Sets the variable `name` to `value` in this process, or removes it when absent.
void set_env(const std::string& name, const std::optional<std::string>& value);

/// Applies environment changes to this process for its lifetime and restores
/// the previous values afterwards.
class ClientEnvScope {
 public:
  explicit ClientEnvScope(const EnvChanges& changes);
  ~ClientEnvScope();
  ClientEnvScope(const ClientEnvScope&) = delete;
  ClientEnvScope& operator=(const ClientEnvScope&) = delete;

 private:
  EnvChanges previous_;
};

}  // namespace fennowick::test
