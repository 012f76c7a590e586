/*
 * Reports no pseudo-terminals on Windows, and run_in_pty throws so a test that reaches it without
 * the skip macro fails.
 */
#include <stdexcept>

#include "support/pty.hpp"

namespace fennowick::test {

bool pseudo_terminals() {
  return false;
}

RunResult run_in_pty(const std::vector<std::string>&, const RunOptions&,
                     const std::vector<Answer>&) {
  throw std::logic_error("no pseudo-terminal here: skip with FENNOWICK_SKIP_WITHOUT_PTY");
}

}  // namespace fennowick::test
