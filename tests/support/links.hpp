// Links for tests, made and read through the program's own platform calls: on Windows the
// standard library's link calls neither make links nor see them.
#pragma once

#include <filesystem>

namespace fennowick::test {

/// Makes `link` a symbolic link holding `target` as written; a link to a folder (a relative
/// target read from the link's folder, as the system reads it) is made as one, which Windows
/// tells apart. Throws when the link cannot be made.
void make_link(const std::filesystem::path& target, const std::filesystem::path& link);

/// The path the link `p` holds, as written in it; throws when `p` is no link.
std::filesystem::path link_target(const std::filesystem::path& p);

/// Whether anything stands at `p` itself, a dangling link included.
bool entry_exists(const std::filesystem::path& p);

}  // namespace fennowick::test
