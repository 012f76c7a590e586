/*
 * Records each name's earlier value, absent included, before setting the new one; the destructor
 * puts every recorded value back.
 */
#include "support/env.hpp"

#include "platform/platform.hpp"

namespace fennowick::test {

ClientEnvScope::ClientEnvScope(const EnvChanges& changes) {
  for (const auto& [name, value] : changes) {
    previous_[name] = platform::env_var(name);
    set_env(name, value);
  }
}

ClientEnvScope::~ClientEnvScope() {
  for (const auto& [name, value] : previous_)
    set_env(name, value);
}

}  // namespace fennowick::test
