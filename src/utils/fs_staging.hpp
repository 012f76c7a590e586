// The steps by which `write_file` and `symlink` put a file in place through a temporary beside
// it, shared with the deploy engine's staged writes, which take the same steps in batches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/platform.hpp"
#include "utils/fs.hpp"

namespace fennowick::utils::fs {

/// The file that writing to `p` in place would change: `p` itself, or, when it is a symbolic
/// link, the end of its chain of links (which may not exist yet); with its status, which, as
/// it is no link, is also what following links would give.
struct Destination {
  path file;
  platform::EntryStatus status;
};

/// The destination of `p`; throws the file-system error of a link that cannot be read, or of
/// a chain too long.
Destination link_destination(const path& p);

/// A file written beside its target and not yet renamed over it. The paths are kept as plain
/// text: a deploy holds thousands of them.
struct TemporaryFile {
  /// Empty once the file has taken its place.
  std::string temporary;
  /// The file the rename replaces: the target, or where its links lead.
  std::string file;
  /// The target as its writer named it, when that is not `file`.
  std::string target;
};

/// A temporary written for a target, and whether its rename replaces a file.
struct Staged {
  TemporaryFile temporary;
  bool replaces = false;
};

/// Writes `bytes` into a temporary for `p`, whose links lead to `destination`; the folders made
/// are those above `p`, as a link at `p` stands in one that exists. `stamp`, when given, gets
/// the temporary's. Throws the file-system error ("Is a directory" for a folder at the
/// destination), leaving no temporary behind.
Staged stage(const path& p, const Destination& destination, std::string_view bytes,
             CreateParents parents, platform::FlushFile flush,
             platform::FileStamp* stamp = nullptr);

/// Renames the temporary over its file; a failed rename removes it. Never throws.
std::error_code rename_over(const TemporaryFile& staged);

/// A new name for a temporary beside the file `name`: the random part keeps two writers apart,
/// and the exclusive creation catches the rare clash.
std::string temporary_name(std::string_view name);

/// The name of the file a temporary's file name (as `stage` makes them) was made for; none
/// for any other name.
std::optional<std::string_view> temporary_for(std::string_view name);

}  // namespace fennowick::utils::fs
