#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/env.hpp"
#include "support/process.hpp"

namespace fennowick::test {
namespace {

// The entries of `env` whose name is `name` in any case.
std::vector<std::string> named(const std::vector<std::string>& env, const std::string& name) {
  const auto upper = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
  };
  std::vector<std::string> found;
  for (const auto& entry : env) {
    if (upper(entry.substr(0, entry.find('='))) == upper(name)) found.push_back(entry);
  }
  return found;
}

// The test's own environment holds FENNOWICK_CASE_PROBE; a change names it in another case.
// Windows holds one variable under both names, which the change replaces; POSIX holds two.
struct Case {
  const char* name;
  std::optional<std::string> change;
  std::vector<std::string> on_windows;
  std::vector<std::string> on_posix;
};

TEST(ChildEnvironment, AChangeMatchesNamesAsTheSystemDoes) {
  const std::vector<Case> cases = {
      {"Fennowick_Case_Probe",
       "changed",
       {"Fennowick_Case_Probe=changed"},
       {"FENNOWICK_CASE_PROBE=own", "Fennowick_Case_Probe=changed"}},
      {"fennowick_case_probe", std::nullopt, {}, {"FENNOWICK_CASE_PROBE=own"}},
  };
  const ClientEnvScope own(EnvChanges{{"FENNOWICK_CASE_PROBE", "own"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto env = child_environment({.env = {{c.name, c.change}}});
#ifdef _WIN32
    EXPECT_EQ(named(env, "FENNOWICK_CASE_PROBE"), c.on_windows);
#else
    EXPECT_EQ(named(env, "FENNOWICK_CASE_PROBE"), c.on_posix);
#endif
  }
}

}  // namespace
}  // namespace fennowick::test
