#include "utils/fs.hpp"

#include <random>

#include <fmt/format.h>

#include "platform/platform.hpp"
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

// The file that writing to `p` in place would change: `p` itself, or, when it is a symbolic
// link, the end of its chain of links (which may not exist yet); with its status, which, as
// it is no link, is also what following links would give.
struct Destination {
  path file;
  std::filesystem::file_status status;
};

Destination link_destination(const path& p) {
  path current = p;
  for (int hops = 0; hops < MAX_LINK_HOPS; ++hops) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(current, ec);
    if (!std::filesystem::is_symlink(status)) return {current, status};
    const path next = std::filesystem::read_symlink(current, ec);
    if (ec) throw system_error(ec);
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// Beside the file, so that the rename stays on one file system; the random part keeps two
// writers apart, and the exclusive creation catches the rare clash.
path temporary_path(const path& file) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return file.parent_path() / fmt::format(".{}.{:016x}.tmp", file.filename().string(), random());
}

// Writes `bytes` to a new temporary file beside `file`, with the permission bits `old` of
// `file` when it exists, and makes the missing folders above `file` unless told not to;
// returns the temporary's path. Nothing is left behind on failure.
path write_temporary(const path& file, std::string_view bytes,
                     const std::filesystem::file_status& old, platform::FlushFile flush,
                     CreateParents parents) {
  constexpr int ATTEMPTS = 8;
  for (int attempt = 1;; ++attempt) {
    const path temporary = temporary_path(file);
    std::error_code ec = platform::create_new_file(temporary, bytes, flush);
    // The folders are made only once they are found missing, which costs nothing where
    // they exist: the usual case.
    if (ec == std::errc::no_such_file_or_directory && parents == CreateParents::yes) {
      create_parent_dirs(file);
      parents = CreateParents::no;
      ec = platform::create_new_file(temporary, bytes, flush);
    }
    // An existing file of that name belongs to another writer: try another name.
    if (ec == std::errc::file_exists && attempt < ATTEMPTS) continue;
    if (ec == std::errc::file_exists) throw system_error(ec);
    if (!ec && std::filesystem::exists(old))
      std::filesystem::permissions(temporary, old.permissions(), ec);
    if (!ec) return temporary;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw system_error(ec);
  }
}

// Replaces `p` by a file holding `bytes`; `deferred`, when given, takes the flush of a file
// that did not exist.
void replace_file(const path& p, std::string_view bytes, CreateParents parents,
                  DeferredFlush* deferred) {
  // A reader never sees a half-written file, and a failure leaves the old content whole.
  const auto [file, old] = link_destination(p);
  // Old content is at stake only when there is some: then the new bytes reach the disk
  // before the rename can take the place of the old ones.
  const bool defer = deferred != nullptr && !std::filesystem::exists(old);
  // The folders made are those above `p`; a link at `p` stands in one that exists.
  const path temporary =
      write_temporary(file, bytes, old, defer ? platform::FlushFile::no : platform::FlushFile::yes,
                      file == p ? parents : CreateParents::no);
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw system_error(ec);
  }
  if (defer) deferred->add(file);
}

}  // namespace

Error system_error(const std::error_code& code) {
  return Error(code.message());
}

void write_file(const path& p, std::string_view bytes, CreateParents parents) {
  replace_file(p, bytes, parents, nullptr);
}

void write_file(const path& p, std::string_view bytes, DeferredFlush& deferred,
                CreateParents parents) {
  replace_file(p, bytes, parents, &deferred);
}

void DeferredFlush::add(const path& file) {
  const path dir = file.parent_path().empty() ? path(".") : file.parent_path();
  // Files come many to a folder: a folder seen before is on a file system known already.
  {
    std::lock_guard lock(mutex_);
    if (dirs_.contains(dir)) return;
  }
  std::error_code ec;
  const std::uint64_t id = platform::file_system_id(dir, ec);
  if (ec) throw system_error(ec);
  std::lock_guard lock(mutex_);
  dirs_.insert(dir);
  file_systems_.try_emplace(id, dir);
}

void DeferredFlush::flush() {
  std::lock_guard lock(mutex_);
  for (const auto& [id, dir] : file_systems_) {
    if (const auto ec = platform::flush_file_system(dir)) throw system_error(ec);
  }
  file_systems_.clear();
  dirs_.clear();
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
  const auto status = std::filesystem::symlink_status(link, ec);
  if (std::filesystem::exists(status)) {
    if (std::filesystem::is_directory(status)) {
      throw_with_cause(fmt::format("unable to remove existing target {}", link.string()),
                       system_error(std::make_error_code(std::errc::is_a_directory)));
    }
    std::filesystem::remove(link, ec);
    if (ec) {
      throw_with_cause(fmt::format("unable to remove existing target {}", link.string()),
                       system_error(ec));
    }
  }
  // POSIX links carry no file/directory distinction: one call serves both.
  std::filesystem::create_symlink(source, link, ec);
  if (ec) {
    throw_with_cause(fmt::format("unable to symlink {} -> {}", source.string(), link.string()),
                     system_error(ec));
  }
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
