/*
 * Maps the two conditions the tests ask about to Windows error codes and reads the system's text
 * for that code.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/wide.hpp"
#include "support/errors.hpp"

namespace fennowick::test {

std::string system_message(std::errc condition) {
  DWORD code = 0;
  switch (condition) {
    case std::errc::no_such_file_or_directory:
      code = ERROR_FILE_NOT_FOUND;
      break;
    case std::errc::directory_not_empty:
      code = ERROR_DIR_NOT_EMPTY;
      break;
    // Any other condition throws rather than yielding a text.
    default:
      throw std::invalid_argument("no Windows error stands for this condition in the tests");
  }
  return std::error_code(static_cast<int>(code), platform::wide::windows_category()).message();
}

}  // namespace fennowick::test
