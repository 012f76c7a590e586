#include "support/process.hpp"

#include "support/env.hpp"

namespace fennowick::test {

std::vector<std::string> child_environment(const RunOptions& options) {
  // Names compared as the system compares them, so that an override replaces the variable
  // whatever the case it is written in on Windows.
  std::map<std::string, std::optional<std::string>, EnvNameLess> changes = {
      {"FENNOWICK_CI", std::nullopt}, {"NO_COLOR", std::nullopt}, {"TERM", std::nullopt}};
  for (const auto& [key, value] : options.env)
    changes[key] = value;
  std::vector<std::string> env;
  for (std::string& text : environment_entries()) {
    const auto eq = text.find('=');
    if (changes.count(std::string_view(text).substr(0, eq)) == 0) env.push_back(std::move(text));
  }
  for (const auto& [key, value] : changes) {
    if (value) env.push_back(key + "=" + *value);
  }
  return env;
}

std::vector<char*> c_strings(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& item : items)
    out.push_back(item.data());
  out.push_back(nullptr);
  return out;
}

std::filesystem::path fennowick_binary() {
  return FENNOWICK_BIN;
}

RunResult run_fennowick(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv{fennowick_binary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, options);
}

}  // namespace fennowick::test
