#include "utils/fs.hpp"

#include <random>

#include <fmt/format.h>

#include "platform/platform.hpp"
#include "utils/fs_staging.hpp"
#include "utils/path.hpp"
#include "utils/temporaries.hpp"
#include "utils/text.hpp"

namespace fennowick::utils::fs {
namespace {

void create_parent_dirs(const path& p) {
  const path parent = p.parent_path();
  if (parent.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) throw system_error(ec);
}

// The same bound on a chain of links as the system's own path lookup.
constexpr int MAX_LINK_HOPS = 40;

// Beside the file, so that the rename stays on one file system.
path temporary_path(const path& file) {
  return file.parent_path() /
         utils::path::from_utf8(temporary_name(utils::path::utf8(file.filename())));
}

// Writes `bytes` to a new temporary file beside `file`, with the permission bits `old` of
// `file` when it exists, and makes the missing folders above `file` unless told not to;
// returns the temporary's path. Nothing is left behind on failure.
path write_temporary(const path& file, std::string_view bytes, const platform::EntryStatus& old,
                     platform::FlushFile flush, CreateParents parents, platform::FileStamp* stamp) {
  constexpr int ATTEMPTS = 8;
  for (int attempt = 1;; ++attempt) {
    const path temporary = temporary_path(file);
    const auto create = [&] {
      temporaries::making(utils::path::utf8(temporary));
      const std::error_code ec = platform::create_new_file(temporary, bytes, flush, stamp);
      temporaries::made(utils::path::utf8(temporary), ec != std::errc::file_exists);
      return ec;
    };
    std::error_code ec = create();
    // The folders are made only once they are found missing, which costs nothing where
    // they exist: the usual case.
    if (ec == std::errc::no_such_file_or_directory && parents == CreateParents::yes) {
      create_parent_dirs(file);
      parents = CreateParents::no;
      ec = create();
    }
    // An existing file of that name belongs to another writer: try another name.
    if (ec == std::errc::file_exists && attempt < ATTEMPTS) continue;
    if (ec == std::errc::file_exists) throw system_error(ec);
    if (!ec && old.kind != platform::EntryKind::missing)
      std::filesystem::permissions(temporary, old.permissions, ec);
    if (!ec) return temporary;
    temporaries::remove_own(utils::path::utf8(temporary));
    throw system_error(ec);
  }
}

}  // namespace

Destination link_destination(const path& p) {
  path current = p;
  for (int hops = 0; hops < MAX_LINK_HOPS; ++hops) {
    std::error_code ec;
    // The platform's test: Windows' standard library takes a link to a folder for the folder.
    const platform::EntryStatus status = platform::entry_status(current, ec);
    if (status.kind != platform::EntryKind::link) return {current, status};
    const path next = platform::read_link(current, ec);
    if (ec) throw system_error(ec);
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

Staged stage(const path& p, const Destination& destination, std::string_view bytes,
             CreateParents parents, platform::FlushFile flush, platform::FileStamp* stamp) {
  const auto& [file, old] = destination;
  // The rename could not replace a folder: that fails now, before anything is written.
  if (old.kind == platform::EntryKind::directory)
    throw system_error(std::make_error_code(std::errc::is_a_directory));
  path temporary =
      write_temporary(file, bytes, old, flush, file == p ? parents : CreateParents::no, stamp);
  Staged staged;
  staged.temporary.temporary = utils::path::utf8(temporary);
  staged.temporary.file = utils::path::utf8(file);
  if (file != p) staged.temporary.target = utils::path::utf8(p);
  staged.replaces = old.kind != platform::EntryKind::missing;
  return staged;
}

std::error_code rename_over(const TemporaryFile& staged) {
  const std::error_code ec = platform::replace_entry(utils::path::from_utf8(staged.temporary),
                                                     utils::path::from_utf8(staged.file));
  if (ec) {
    temporaries::remove_own(staged.temporary);
  } else {
    temporaries::gone(staged.temporary);
  }
  return ec;
}

std::string temporary_name(std::string_view name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return fmt::format(".{}.{:016x}.tmp", name, random());
}

std::optional<std::string_view> temporary_for(std::string_view name) {
  constexpr std::string_view SUFFIX = ".tmp";
  constexpr std::size_t RANDOM_DIGITS = 16;
  if (!name.starts_with('.') || !name.ends_with(SUFFIX)) return std::nullopt;
  name.remove_prefix(1);
  name.remove_suffix(SUFFIX.size());
  if (name.size() < RANDOM_DIGITS + 2) return std::nullopt;
  const std::string_view digits = name.substr(name.size() - RANDOM_DIGITS);
  const bool hexadecimal = digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  if (!hexadecimal || name[name.size() - RANDOM_DIGITS - 1] != '.') return std::nullopt;
  return name.substr(0, name.size() - RANDOM_DIGITS - 1);
}

Error system_error(const std::error_code& code) {
  return Error(code.message());
}

void write_file(const path& p, std::string_view bytes, CreateParents parents) {
  // A reader never sees a half-written file, and a failure leaves the old content whole: the
  // new bytes reach the disk before the rename can take the place of the old ones.
  const auto staged = stage(p, link_destination(p), bytes, parents, platform::FlushFile::yes);
  if (const auto ec = rename_over(staged.temporary)) throw system_error(ec);
}

void append_file(const path& p, std::string_view bytes) {
  if (const auto ec = platform::append_file(p, bytes)) throw system_error(ec);
}

std::string read_bytes(const path& p) {
  std::string bytes;
  if (const auto ec = platform::read_file(p, bytes)) throw system_error(ec);
  return bytes;
}

std::optional<std::string> read_bytes_if_present(const path& p) {
  std::string bytes;
  const auto ec = platform::read_file(p, bytes);
  // A missing folder on the way counts as nothing there, as it does for a status.
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
    return std::nullopt;
  if (ec) throw system_error(ec);
  return bytes;
}

bool exists(const path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(p, ec));
}

std::string read_to_string(const path& p) {
  std::string bytes = read_bytes(p);
  if (!text::is_valid_utf8(bytes)) throw Error("stream did not contain valid UTF-8");
  return bytes;
}

void symlink(const path& source, const path& link) {
  with_context([&] { return fmt::format("unable to create parent dirs for {}", link.string()); },
               [&] { create_parent_dirs(link); });
  std::error_code ec;
  // A rename would not replace a folder either; say so as a removal would.
  if (platform::entry_kind(link, ec) == platform::EntryKind::directory) {
    throw_with_cause(fmt::format("unable to remove existing target {}", link.string()),
                     system_error(std::make_error_code(std::errc::is_a_directory)));
  }
  const auto failed = [&](const std::error_code& cause) {
    throw_with_cause(fmt::format("unable to symlink {} -> {}", source.string(), link.string()),
                     system_error(cause));
  };
  // Made beside the link under a name of its own, then renamed over whatever is there: the
  // link path never stands empty, and another thread linking it at the same time loses
  // nothing. A relative source is read from the link's folder, as the system will read it
  // (Windows makes links to files and to folders differently).
  const path seen_from_link = source.is_absolute() ? source : link.parent_path() / source;
  const auto kind = std::filesystem::is_directory(seen_from_link, ec) ? platform::LinkTo::directory
                                                                      : platform::LinkTo::file;
  path temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = temporary_path(link);
    // Known to the stop handler as the temporary files are, so Ctrl-C leaves none behind.
    temporaries::making(utils::path::utf8(temporary));
    ec = platform::create_link(source, temporary, kind);
    temporaries::made(utils::path::utf8(temporary), !ec);
    if (ec != std::errc::file_exists || attempt == 8) break;
  }
  if (ec) failed(ec);
  TemporaryFile made;
  made.temporary = utils::path::utf8(temporary);
  made.file = utils::path::utf8(link);
  if (const auto renamed = rename_over(made)) failed(renamed);
}

path link_chain_end(const path& p) {
  return link_destination(p).file;
}

bool is_link(const path& p) {
  std::error_code ignored;
  return platform::entry_kind(p, ignored) == platform::EntryKind::link;
}

void remove_tree(const path& p) {
  if (const auto ec = platform::remove_tree(p)) throw system_error(ec);
}

bool remove_file(const path& p) {
  const auto ec = platform::unlink_file(p);
  if (ec == std::errc::no_such_file_or_directory) return false;
  if (ec) throw system_error(ec);
  return true;
}

void remove_empty_dir(const path& p) {
  if (const auto ec = platform::remove_empty_dir(p)) throw system_error(ec);
}

}  // namespace fennowick::utils::fs
