/*
 * On POSIX the generic category's message is the system's own text.
 */
#include "support/errors.hpp"

namespace fennowick::test {

std::string system_message(std::errc condition) {
  return std::make_error_code(condition).message();
}

}  // namespace fennowick::test
