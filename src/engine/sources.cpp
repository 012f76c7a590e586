#include "engine/sources.hpp"

#include <fmt/format.h>

#include "platform/platform.hpp"
#include "utils/fs.hpp"
#include "utils/path.hpp"

namespace fennowick::engine::sources {
namespace {

namespace stdfs = std::filesystem;

// Deeper than any folder a user lays out; it only ends a walk that some loop keeps going.
constexpr int MAX_DEPTH = 64;

// Whether `real`, or a folder above it, is one of `roots`.
bool contains_in(const std::set<std::string>& roots, const path& real) {
  for (path current = real;; current = current.parent_path()) {
    if (roots.contains(utils::path::utf8(current))) return true;
    if (!current.has_relative_path()) return false;
  }
}

}  // namespace

Sources::Sources(const path& application_dir) {
  std::error_code ec;
  application_dir_ = stdfs::absolute(application_dir, ec);
}

const std::set<std::string>& Sources::roots() const {
  std::call_once(found_, [&] {
    if (application_dir_.empty()) return;
    std::error_code ec;
    const path app = platform::resolve_links(application_dir_, ec);
    if (ec || app.empty()) return;
    roots_.insert(utils::path::utf8(app));
    add_links_below(app, app, 0);
  });
  return roots_;
}

void Sources::add_links_below(const path& app, const path& dir, int depth) const {
  if (depth > MAX_DEPTH) return;
  std::error_code ec;
  stdfs::directory_iterator it(dir, stdfs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    // The platform's test (Windows' standard library takes a link to a folder for the folder),
    // from the listing where it can tell.
    const platform::EntryKind kind = platform::listed_kind(*it, entry_ec);
    if (entry_ec) continue;
    if (kind != platform::EntryKind::link) {
      if (kind == platform::EntryKind::directory) add_links_below(app, it->path(), depth + 1);
      continue;
    }
    const path real = platform::resolve_links(it->path(), entry_ec);
    // A dangling link leads to nothing yet; one back up to the directory or above it would
    // make the whole workspace a source.
    if (entry_ec || !stdfs::exists(real, entry_ec) || contains_in(roots_, real) ||
        utils::path::relative_path(app, real))
      continue;
    roots_.insert(utils::path::utf8(real));
    if (stdfs::is_directory(real, entry_ec)) add_links_below(app, real, depth + 1);
  }
}

bool Sources::contains(const path& real) const {
  return contains_in(roots(), real);
}

path Sources::real_entry(const path& p) const {
  const path folder = p.has_parent_path() ? p.parent_path() : path(".");
  std::error_code ec;
  const path absolute = stdfs::absolute(folder, ec);
  if (ec) throw utils::fs::system_error(ec);
  return real_folder(absolute) / p.filename();
}

path Sources::real_folder(const path& folder) const {
  const std::string key = utils::path::utf8(folder);
  {
    std::lock_guard lock(mutex_);
    if (const auto known = real_folders_.find(key); known != real_folders_.end())
      return known->second;
  }
  path real;
  const path name = folder.filename();
  // A plain folder, or one not made yet, is its parent's real path with its name: the folders
  // of one tree (a skill's folder per provider, say) share their parents' look-ups instead of
  // resolving every component again.
  const auto plain = [&] {
    std::error_code ec;
    const platform::EntryKind kind = platform::entry_kind(folder, ec);
    return !ec && (kind == platform::EntryKind::directory || kind == platform::EntryKind::missing);
  };
  if (folder.has_relative_path() && name != "." && name != ".." && !name.empty() && plain()) {
    real = real_folder(folder.parent_path()) / name;
  } else {
    std::error_code ec;
    real = platform::resolve_links(folder, ec);
    if (ec) throw utils::fs::system_error(ec);
  }
  std::lock_guard lock(mutex_);
  return real_folders_.try_emplace(key, std::move(real)).first->second;
}

path Sources::real_landing(const path& p) const {
  return real_entry(utils::fs::link_chain_end(p));
}

Error leads_to_source(const path& target, const path& source) {
  return Error(fmt::format("{} leads to the source {}; refusing to change it", target.string(),
                           source.string()));
}

}  // namespace fennowick::engine::sources
