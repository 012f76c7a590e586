// File helpers for the program's disk work. They report file-system
// errors without context of their own, callers add it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/platform.hpp"
#include "utils/error.hpp"

namespace fennowick::utils::fs {

using std::filesystem::path;

/// An error carrying the operating system's text for `code`.
Error system_error(const std::error_code& code);

/// The longest file name a written file (or link) may have: what file systems hold (255 bytes),
/// less what the name of the temporary beside it adds (".", ".", 16 hex digits, ".tmp").
inline constexpr std::size_t MAX_WRITTEN_NAME = 255 - 22;

/// Whether `write_file` creates missing parent directories.
enum class CreateParents { yes, no };

/// Writes `bytes` as the whole content of `p`, creating its parent
/// directories unless told not to. The content goes to a temporary file
/// beside the target that is renamed over it, so readers never see a
/// partial file and a failure leaves the old content (and no temporary);
/// the old file's permission bits are kept, and a symbolic link at `p` is
/// kept while the file it points to is replaced. Throws the file-system error.
void write_file(const path& p, std::string_view bytes, CreateParents parents = CreateParents::yes);

/// Whether the metadata of `p` (links followed) can be read: something exists there.
/// Never fails.
bool exists(const path& p);

/// The whole file as text; throws when it is missing, unreadable or not
/// valid UTF-8.
std::string read_to_string(const path& p);

/// Appends `bytes` to the file `p`, creating it when missing, without the guarantees of
/// `write_file`: for a journal that only ever grows. Throws the file-system error.
void append_file(const path& p, std::string_view bytes);

/// The whole file as bytes; throws the file-system error.
std::string read_bytes(const path& p);

/// The whole file as bytes, absent when nothing is there (a dangling link included); throws
/// any other file-system error.
std::optional<std::string> read_bytes_if_present(const path& p);

/// Makes `link` a symbolic link to `source` (as written), replacing any file or link at
/// `link` in one step: the link is made under a temporary name beside it and renamed over
/// it, so that two threads linking one path both succeed. Throws "unable to create parent
/// dirs for {link}", "unable to remove existing target {link}" (a folder there) or "unable
/// to symlink {source} -> {link}" over the file-system error.
void symlink(const path& source, const path& link);

/// Whether `p` itself is a symbolic link (on Windows any reparse point, a junction included).
/// Errors count as no.
bool is_link(const path& p);

/// Removes `p` and everything below it; links are removed themselves and never followed, so
/// nothing outside `p` goes. Nothing at `p` is no error; throws the first failure.
void remove_tree(const path& p);

/// The file that writing to `p` in place changes: `p` itself, or the end of its chain of
/// links (which may not exist). Throws the file-system error of a link that cannot be read,
/// or of a chain too long.
path link_chain_end(const path& p);

/// Deletes the file or link at `p` (a link as a link; a directory never). Returns false when
/// nothing is there; throws any other file-system error.
bool remove_file(const path& p);

/// Deletes `p` when it is an empty directory (never its contents); throws the file-system
/// error otherwise.
void remove_empty_dir(const path& p);

}  // namespace fennowick::utils::fs
