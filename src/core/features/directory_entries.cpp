/*
 * Lists a directory without sorting it and tests whether a path is a regular file, using error
 * codes inside instead of exceptions.
 */
#include "core/features/directory_entries.hpp"

#include "utils/fs.hpp"

namespace fennowick::core::features {

std::vector<std::filesystem::path> directory_entries(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  std::vector<std::filesystem::path> entries;
  // The loop stops at the first error from opening or advancing, and that error is then thrown, so
  // no partial listing is returned.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) throw utils::fs::system_error(ec);
  return entries;
}

bool is_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace fennowick::core::features
