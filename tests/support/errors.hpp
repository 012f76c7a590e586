// Reading what an operation threw, for assertions.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "utils/error.hpp"

namespace fennowick::test {

/// The system's own text for `condition` as the program reports it: the C library's on POSIX,
/// the text of the matching Windows error on Windows.
std::string system_message(std::errc condition);

/// The messages of what `body` throws, outermost first; empty when it does not throw.
template <class Body>
std::vector<std::string> error_chain_of(Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    return utils::error::error_chain(e);
  }
  return {};
}

/// The outermost message of what `body` throws; empty when it does not throw.
template <class Body>
std::string error_message_of(Body&& body) {
  const auto chain = error_chain_of(std::forward<Body>(body));
  return chain.empty() ? std::string() : chain.front();
}

}  // namespace fennowick::test
