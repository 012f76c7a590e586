// Error values with a chain of context messages.
//
// Errors travel as exceptions. A layer that adds context catches whatever
// it receives and rethrows it nested inside a new `Error` carrying its own
// message (`with_context`), so the chain reads outermost first. Any
// `std::exception` can sit in the chain: library errors keep their own text.
#pragma once

#include <concepts>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fennowick {

/// A message of the program's own; causes are attached by nesting.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  explicit Error(const char* message) : std::runtime_error(message) {}
};

/// Rethrows the exception being handled nested under `message`.
/// Only valid inside a catch block.
[[noreturn]] inline void rethrow_with_context(std::string message) {
  std::throw_with_nested(Error(std::move(message)));
}

/// Throws `message` with `cause` as its first cause.
[[noreturn]] inline void throw_with_cause(std::string message, const Error& cause) {
  try {
    throw cause;
  } catch (...) {
    rethrow_with_context(std::move(message));
  }
}

/// Runs `body`; any exception it throws is wrapped under `message`.
template <class Body>
decltype(auto) with_context(std::string_view message, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    rethrow_with_context(std::string(message));
  }
}

/// Like `with_context`, with the message built only when an error occurs.
template <class Message, class Body>
requires std::invocable<Message>
decltype(auto) with_context(Message&& message, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    rethrow_with_context(std::string(std::forward<Message>(message)()));
  }
}

}  // namespace fennowick

namespace fennowick::utils::error {

/// The messages of an error and its causes, outermost first.
std::vector<std::string> error_chain(const std::exception& error);

/// The messages of the exception in `error`, outermost first.
std::vector<std::string> error_chain(const std::exception_ptr& error);

/// The fatal report: "Failed to {outermost}", "Caused by:" and one line
/// per cause indented by four spaces.
std::string format_error_chain(const std::exception& error);

}  // namespace fennowick::utils::error
