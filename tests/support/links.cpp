/*
 * Makes and reads links through the program's platform layer, turning each returned error code
 * into a filesystem_error that carries the paths.
 */
#include "support/links.hpp"

#include <system_error>

#include "platform/platform.hpp"

namespace fennowick::test {

void make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  // A relative target is resolved from the link's folder: for target "d" and link "x/l" it checks
  // "x/d".
  const auto seen_from_link = target.is_absolute() ? target : link.parent_path() / target;
  std::error_code ec;
  // When that check fails or nothing is there, the link is made as a file link.
  const auto kind = std::filesystem::is_directory(seen_from_link, ec) ? platform::LinkTo::directory
                                                                      : platform::LinkTo::file;
  ec = platform::create_link(target, link, kind);
  if (ec) throw std::filesystem::filesystem_error("cannot make the link", target, link, ec);
}

std::filesystem::path link_target(const std::filesystem::path& p) {
  std::error_code ec;
  auto target = platform::read_link(p, ec);
  if (ec) throw std::filesystem::filesystem_error("cannot read the link", p, ec);
  return target;
}

bool entry_exists(const std::filesystem::path& p) {
  std::error_code ec;
  return platform::entry_kind(p, ec) != platform::EntryKind::missing;
}

}  // namespace fennowick::test
