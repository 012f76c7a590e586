// The chain of messages a failing call throws, for assertions.
#pragma once

#include "utils/error.hpp"

#include <string>
#include <vector>

namespace fennowick::test {

/// The error chain of what `body` throws, outermost first; empty when it returns.
template <class Body>
std::vector<std::string> thrown_chain(Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    return utils::error::error_chain(e);
  }
  return {};
}

}  // namespace fennowick::test
