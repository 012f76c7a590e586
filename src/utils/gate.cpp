#include "utils/gate.hpp"

#include <algorithm>
#include <deque>

#include <fmt/format.h>

#include "utils/fs.hpp"
#include "utils/fs_staging.hpp"
#include "utils/path.hpp"

namespace fennowick::utils::gate {
namespace {

namespace stdfs = std::filesystem;

// The same bound on a chain of links as the system's own path lookup.
constexpr int MAX_LINK_HOPS = 40;
// Deeper than any folder a user lays out; it only ends a walk that some loop keeps going.
constexpr int MAX_SOURCE_DEPTH = 64;

Error os_error(const std::error_code& code) {
  return fs::system_error(code);
}

[[noreturn]] void fail(const std::error_code& code) {
  throw os_error(code);
}

// `p` absolute and without "." or ".." parts or a trailing separator.
path normal_absolute(const path& p) {
  std::error_code ec;
  path absolute = stdfs::absolute(p, ec);
  if (ec) fail(ec);
  absolute = absolute.lexically_normal();
  if (absolute.has_relative_path() && absolute.filename().empty())
    absolute = absolute.parent_path();
  return absolute;
}

// The components of `p` below `base`, when it lies below it.
std::optional<std::vector<std::string>> parts_below(const path& p, const path& base) {
  const std::optional<std::string> rest = utils::path::relative_path(p, base);
  if (!rest) return std::nullopt;
  std::vector<std::string> parts;
  for (const path& part : utils::path::from_utf8(*rest)) {
    const std::string text = utils::path::utf8(part);
    if (!text.empty() && text != ".") parts.push_back(text);
  }
  return parts;
}

std::vector<std::string> split_link_text(const path& text) {
  std::vector<std::string> parts;
  for (const path& part : text.relative_path()) {
    const std::string name = utils::path::utf8(part);
    if (!name.empty() && name != ".") parts.push_back(name);
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += '/';
    text += parts[i];
  }
  return text;
}

// Whether `name`, standing directly in the root, is git's folder; any letter case, as some file
// systems fold it.
bool is_git_folder(std::string_view name) {
  constexpr std::string_view GIT = ".git";
  if (name.size() != GIT.size()) return false;
  for (std::size_t i = 0; i < GIT.size(); ++i) {
    const char c =
        name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != GIT[i]) return false;
  }
  return true;
}

// The words a deploy has always refused a source with.
Refused on_source(const path& target, const path& source) {
  return Refused(fmt::format("{} leads to the source {}; refusing to change it", target.string(),
                             source.string()));
}

// A folder on the way that is a source: the place below it that the change would reach.
struct InSource {
  path where;
};

Refused in_git(const path& target) {
  return refusal(target, "it lies in the workspace's .git folder");
}

std::shared_ptr<Folder> opened(platform::DirHandle handle, path real) {
  auto folder = std::make_shared<Folder>();
  if (const auto ec = platform::dir_id(handle, folder->id)) fail(ec);
  folder->handle = std::move(handle);
  folder->real = std::move(real);
  return folder;
}

Refused escape(const path& target, const path& link, const path& leads_to) {
  return refusal(
      target,
      fmt::format("it is reached through the link {} -> {}, which leads out of the workspace (a "
                  "target may name the outside path itself in config.toml to deploy there on "
                  "purpose)",
                  link.string(), leads_to.string()));
}

}  // namespace

path Place::real() const {
  return folder->real / utils::path::from_utf8(name);
}

Refused refusal(const path& target, std::string_view why) {
  return Refused(fmt::format("refusing to change {}: {}", target.string(), why));
}

const Refused* refusal_in(const std::exception& error) {
  if (const auto* refused = dynamic_cast<const Refused*>(&error)) return refused;
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    return refusal_in(cause);
  } catch (...) {
  }
  return nullptr;
}

struct Gate::Anchor {
  std::shared_ptr<const Folder> folder;
  /// The components below the anchor, the entry's name last.
  std::vector<std::string> parts;
  bool is_root = false;
  /// Whether the folders on the way are checked against the sources.
  bool guards_sources = true;
};

Gate::Gate(Bounds bounds) : bounds_(std::move(bounds)) {
  bounds_.root = normal_absolute(bounds_.root);
  std::error_code ec;
  root_real_ = platform::resolve_links(bounds_.root, ec);
  if (ec) fail(ec);
  platform::DirHandle handle;
  platform::FileId id;
  if (const auto error = platform::open_dir(root_real_, handle, id)) fail(error);
  root_ = opened(std::move(handle), root_real_);
  if (bounds_.own_root.empty()) {
    own_real_ = root_real_;
    own_ = root_;
    return;
  }
  bounds_.own_root = normal_absolute(bounds_.own_root);
  own_real_ = platform::resolve_links(bounds_.own_root, ec);
  // Without the folder there are no records of the program's own to change.
  if (!ec && !platform::open_dir(own_real_, handle, id))
    own_ = opened(std::move(handle), own_real_);
}

Gate::~Gate() = default;

Gate::Anchor Gate::anchor_of(const path& target, Origin origin) const {
  const path absolute = normal_absolute(target);
  if (origin == Origin::own) {
    if (!own_) fail(std::make_error_code(std::errc::no_such_file_or_directory));
    const path& given = bounds_.own_root.empty() ? bounds_.root : bounds_.own_root;
    for (const path* base : {&given, &own_real_}) {
      if (auto parts = parts_below(absolute, *base); parts && !parts->empty())
        return {own_, std::move(*parts), own_ == root_, false};
    }
    throw refusal(target, "it lies outside the application directory");
  }
  for (const path* base : {&bounds_.root, &root_real_}) {
    if (auto parts = parts_below(absolute, *base)) {
      if (parts->empty()) throw refusal(target, "it is the workspace root");
      return {root_, std::move(*parts), true, true};
    }
  }
  const path parent = absolute.parent_path();
  // Apart from the root's folders, whose keys start with a real path.
  std::string key(1, '\x01');
  key += utils::path::utf8(parent);
  if (origin == Origin::user) {
    std::lock_guard lock(mutex_);
    if (const auto known = folders_.find(key); known != folders_.end())
      return {known->second, {utils::path::utf8(absolute.filename())}, false};
  }
  std::error_code ec;
  const path real = platform::resolve_links(parent, ec);
  if (ec) fail(ec);
  if (auto parts = below_root(real)) {
    parts->push_back(utils::path::utf8(absolute.filename()));
    return {root_, std::move(*parts), true};
  }
  if (origin == Origin::outside)
    throw refusal(target,
                  "it lies outside the workspace, and only the configuration may name "
                  "such a target");
  // The user's own place outside: the folder is theirs to name, links and all.
  platform::DirHandle handle;
  platform::FileId id;
  std::shared_ptr<const Folder> folder;
  if (const auto error = platform::open_dir(real, handle, id);
      error == std::errc::no_such_file_or_directory) {
    // Made as the user asked; what stands above it is theirs.
    stdfs::create_directories(real, ec);
    if (ec) fail(ec);
    if (const auto again = platform::open_dir(real, handle, id)) fail(again);
  } else if (error) {
    fail(error);
  }
  folder = opened(std::move(handle), real);
  std::lock_guard lock(mutex_);
  folder = folders_.try_emplace(key, folder).first->second;
  return {folder, {utils::path::utf8(absolute.filename())}, false};
}

std::optional<std::vector<std::string>> Gate::below_root(const path& real) const {
  // Another spelling of a folder in the root (letter case or a short name on Windows, a link or
  // a bind mount to the root) is the root's folder still: known by the identity of one of the
  // folders above it.
  std::vector<std::string> parts;
  for (path folder = real;; folder = folder.parent_path()) {
    platform::DirHandle handle;
    platform::FileId id;
    if (!platform::open_dir(folder, handle, id) && id == root_->id) {
      std::reverse(parts.begin(), parts.end());
      return parts;
    }
    if (!folder.has_relative_path()) return std::nullopt;
    parts.push_back(utils::path::utf8(folder.filename()));
  }
}

std::shared_ptr<const Folder> Gate::folder(const Anchor& anchor,
                                           const std::vector<std::string>& parts,
                                           const path& target, MakeFolders make) const {
  if (parts.empty()) return anchor.folder;
  std::string key = utils::path::utf8(anchor.folder->real);
  // A folder resolved for the program's own records was not checked against the sources.
  key += anchor.guards_sources ? '\0' : '\x02';
  key += joined(parts, parts.size());
  {
    std::lock_guard lock(mutex_);
    if (const auto known = folders_.find(key); known != folders_.end()) return known->second;
  }
  if (anchor.is_root && is_git_folder(parts.front())) throw in_git(target);
  std::shared_ptr<const Folder> found;
  // One call where the system refuses links itself; a link, a missing folder or a mount on
  // the way takes the walk, which follows links only while they stay beneath the anchor.
  platform::DirHandle direct;
  if (!bounds_.walk_only &&
      !platform::open_dir_beneath(anchor.folder->handle, joined(parts, parts.size()), direct)) {
    path real = anchor.folder->real;
    for (const std::string& part : parts)
      real /= utils::path::from_utf8(part);
    found = opened(std::move(direct), std::move(real));
    if (anchor.guards_sources && source_ids().contains(found->id)) {
      throw InSource{found->real};
    }
  } else {
    found = walk(anchor, parts, target, make);
  }
  std::lock_guard lock(mutex_);
  return folders_.try_emplace(key, found).first->second;
}

std::shared_ptr<const Folder> Gate::walk(const Anchor& anchor,
                                         const std::vector<std::string>& parts, const path& target,
                                         MakeFolders make) const {
  std::vector<std::shared_ptr<const Folder>> chain{anchor.folder};
  std::deque<std::string> todo(parts.begin(), parts.end());
  int hops = 0;
  // The folder the walk has just made, which it opens next.
  std::string made_here;
  // The last link followed, for the message of a ".." that climbs out through it.
  path last_link;
  path last_text;
  while (!todo.empty()) {
    const std::string part = std::move(todo.front());
    todo.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (chain.size() == 1)
        throw escape(target, last_link, (last_link.parent_path() / last_text).lexically_normal());
      chain.pop_back();
      continue;
    }
    if (anchor.is_root && chain.size() == 1 && is_git_folder(part)) throw in_git(target);
    const Folder& here = *chain.back();
    const path here_entry = here.real / utils::path::from_utf8(part);
    platform::DirHandle next;
    std::error_code ec = platform::open_dir_at(here.handle, part, next);
    if (!ec) {
      auto folder = opened(std::move(next), here_entry);
      folder->made = made_here == part;
      if (anchor.guards_sources && source_ids().contains(folder->id)) {
        path where = here_entry;
        for (const std::string& rest : todo)
          where /= utils::path::from_utf8(rest);
        throw InSource{std::move(where)};
      }
      if (anchor.is_root && chain.size() == 1 && is_git_id(folder->id)) throw in_git(target);
      chain.push_back(std::move(folder));
      continue;
    }
    if (ec == std::errc::no_such_file_or_directory && make == MakeFolders::yes) {
      const auto made = platform::make_dir_at(here.handle, part);
      if (made && made != std::errc::file_exists) fail(made);
      if (!made) made_here = part;
      todo.push_front(part);
      continue;
    }
    if (ec == std::errc::no_such_file_or_directory) throw MissingFolder(ec.message());
    if (ec != std::errc::too_many_symbolic_link_levels && ec != std::errc::not_a_directory)
      fail(ec);
    platform::EntryInfo info;
    if (const auto error = platform::stat_at(here.handle, part, info)) fail(error);
    // A file on the way: there is no such folder.
    if (info.kind != platform::EntryKind::link)
      throw MissingFolder(std::make_error_code(std::errc::not_a_directory).message());
    if (++hops > MAX_LINK_HOPS)
      fail(std::make_error_code(std::errc::too_many_symbolic_link_levels));
    std::string text;
    if (const auto error = platform::read_link_at(here.handle, part, text)) fail(error);
    const path link_text = utils::path::from_utf8(text);
    last_link = here_entry;
    last_text = link_text;
    std::vector<std::string> through = split_link_text(link_text);
    // Rooted text without a drive ("\x" on Windows) starts at a root too, never here.
    if (link_text.has_root_path()) {
      // An absolute link starts again at the anchor, when it names a place beneath it.
      const path normal = link_text.lexically_normal();
      std::optional<std::vector<std::string>> below = parts_below(normal, anchor.folder->real);
      if (!below && anchor.is_root) below = parts_below(normal, bounds_.root);
      if (!below) throw escape(target, here_entry, normal);
      through = std::move(*below);
      chain.resize(1);
    }
    todo.insert(todo.begin(), through.begin(), through.end());
  }
  return chain.back();
}

bool Gate::is_git_id(const platform::FileId& id) const {
  // Another name of git's folder (an 8.3 short name on Windows) is git's folder still.
  platform::EntryInfo git;
  return !platform::stat_at(root_->handle, ".git", git) &&
         git.kind == platform::EntryKind::directory && git.id == id;
}

const std::set<platform::FileId>& Gate::source_ids() const {
  std::call_once(sources_found_, [&] {
    for (const path& tree : bounds_.source_trees)
      add_source_tree(tree);
    for (const path& file : bounds_.source_files) {
      std::error_code ec;
      const auto stamp = platform::file_stamp(file, ec);
      if (stamp) source_ids_.insert({stamp->device, stamp->file});
    }
  });
  return source_ids_;
}

void Gate::add_source_tree(const path& tree) const {
  std::error_code ec;
  const path real = platform::resolve_links(normal_absolute(tree), ec);
  if (ec) return;
  platform::DirHandle handle;
  platform::FileId id;
  if (platform::open_dir(real, handle, id)) return;
  source_ids_.insert(id);
  add_sources_below(real, real, handle, 0);
}

void Gate::add_sources_below(const path& tree, const path& dir, const platform::DirHandle& handle,
                             int depth) const {
  if (depth > MAX_SOURCE_DEPTH) return;
  std::error_code ec;
  stdfs::directory_iterator it(dir, stdfs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
    // Files are no folders and lead nowhere: the listing tells them apart without a look.
    std::error_code kind_ec;
    const platform::EntryKind listed = platform::listed_kind(*it, kind_ec);
    if (kind_ec || listed == platform::EntryKind::file) continue;
    const std::string name = utils::path::utf8(it->path().filename());
    platform::EntryInfo info;
    if (platform::stat_at(handle, name, info)) continue;
    if (info.kind == platform::EntryKind::directory) {
      if (!source_ids_.insert(info.id).second) continue;
      platform::DirHandle below;
      if (!platform::open_dir_at(handle, name, below))
        add_sources_below(tree, it->path(), below, depth + 1);
      continue;
    }
    if (info.kind != platform::EntryKind::link) continue;
    std::error_code link_ec;
    const path real = platform::resolve_links(it->path(), link_ec);
    // A link back up to the tree or above it would make the whole workspace a source.
    if (link_ec || utils::path::relative_path(tree, real)) continue;
    const auto stamp = platform::file_stamp(real, link_ec);
    if (!stamp || !source_ids_.insert({stamp->device, stamp->file}).second) continue;
    platform::DirHandle below;
    platform::FileId below_id;
    if (!platform::open_dir(real, below, below_id)) add_sources_below(real, real, below, depth + 1);
  }
}

Place Gate::resolve(const path& target, Origin origin, Follow follow, MakeFolders make) const {
  return resolve_from(anchor_of(target, origin), target, follow, make);
}

Place Gate::resolve_from(Anchor anchor, const path& target, Follow follow, MakeFolders make) const {
  std::vector<std::string> parts = std::move(anchor.parts);
  Place place;
  for (int hops = 0;; ++hops) {
    place.name = parts.back();
    parts.pop_back();
    try {
      place.folder = folder(anchor, parts, target, make);
    } catch (const InSource& source) {
      throw on_source(target, source.where / utils::path::from_utf8(place.name));
    }
    if (const auto ec = platform::stat_at(place.folder->handle, place.name, place.entry)) fail(ec);
    if (follow == Follow::no || place.entry.kind != platform::EntryKind::link) break;
    if (hops >= MAX_LINK_HOPS) fail(std::make_error_code(std::errc::too_many_symbolic_link_levels));
    std::string text;
    if (const auto ec = platform::read_link_at(place.folder->handle, place.name, text)) fail(ec);
    const path link = place.real();
    const path leads_to = (place.folder->real / utils::path::from_utf8(text)).lexically_normal();
    std::optional<std::vector<std::string>> below = parts_below(leads_to, anchor.folder->real);
    if (!below && anchor.is_root) below = parts_below(leads_to, bounds_.root);
    if (!below || below->empty()) throw escape(target, link, leads_to);
    parts = std::move(*below);
    // The folders made are those above the target: a link stands in a folder that exists.
    make = MakeFolders::no;
  }
  if (anchor.is_root && place.folder == root_ && is_git_folder(place.name)) throw in_git(target);
  if (anchor.guards_sources) refuse_sources(target, place);
  return place;
}

void Gate::refuse_sources(const path& target, const Place& place) const {
  if (place.entry.kind == platform::EntryKind::missing) return;
  if (source_ids().contains(place.entry.id)) throw on_source(target, place.real());
}

void Gate::refuse_link(const path& target, const Folder& folder, const std::string& name) const {
  std::string text;
  platform::read_link_at(folder.handle, name, text);
  throw refusal(
      target,
      fmt::format("it is a link to {}, and this file is never written through a link", text));
}

Place Gate::resolve_file(const path& target, Origin origin, MakeFolders make, AtLink at) const {
  // The program's own records are replaced where a link stands, never followed.
  if (origin == Origin::own) at = AtLink::replace;
  Place place = resolve(target, origin, at == AtLink::follow ? Follow::yes : Follow::no, make);
  const platform::EntryKind kind = place.entry.kind;
  if (kind == platform::EntryKind::link && at == AtLink::refuse)
    refuse_link(target, *place.folder, place.name);
  if (kind == platform::EntryKind::link) return place;
  if (kind == platform::EntryKind::directory) fail(std::make_error_code(std::errc::is_a_directory));
  if (kind != platform::EntryKind::file && kind != platform::EntryKind::missing)
    throw refusal(target, fmt::format("{} is not a regular file", place.real().string()));
  return place;
}

std::optional<std::string> Gate::read(const path& target, Origin origin, AtLink at,
                                      platform::FileStamp* stamp) const {
  // Reading changes nothing: no source is at stake, and the entry is read at once, its kind
  // told by the read itself, so that the usual file costs no look of its own.
  Anchor anchor = anchor_of(target, origin);
  anchor.guards_sources = false;
  std::string bytes;
  try {
    std::vector<std::string> parts = anchor.parts;
    const std::string name = parts.back();
    parts.pop_back();
    const std::shared_ptr<const Folder> in = folder(anchor, parts, target, MakeFolders::no);
    std::error_code ec = platform::read_file_at(in->handle, name, bytes, stamp);
    if (ec == std::errc::too_many_symbolic_link_levels) {
      if (at == AtLink::replace) return std::nullopt;
      if (at == AtLink::refuse) refuse_link(target, *in, name);
      const Place place = resolve_from(std::move(anchor), target, Follow::yes, MakeFolders::no);
      if (place.entry.kind == platform::EntryKind::missing) return std::nullopt;
      ec = platform::read_file_at(place.folder->handle, place.name, bytes, stamp);
    }
    if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
    if (ec == platform::not_regular_file_error())
      throw refusal(target, fmt::format("{} is not a regular file", target.string()));
    if (ec) fail(ec);
  } catch (const MissingFolder&) {
    return std::nullopt;
  }
  return bytes;
}

void Gate::write(const path& target, std::string_view bytes, Origin origin, AtLink at) const {
  const Place place = resolve_file(target, origin, MakeFolders::yes, at);
  const auto permissions = place.entry.kind == platform::EntryKind::file ? place.entry.permissions
                                                                         : stdfs::perms::unknown;
  const platform::DirHandle& dir = place.folder->handle;
  for (int attempt = 0;; ++attempt) {
    const std::string temporary = fs::temporary_name(place.name);
    std::error_code ec = platform::create_file_at(dir, temporary, bytes, permissions,
                                                  platform::FlushFile::yes, nullptr);
    if (ec == std::errc::file_exists && attempt < 8) continue;
    if (!ec) ec = platform::rename_at(dir, temporary, dir, place.name, platform::Replace::yes);
    if (ec) {
      platform::unlink_at(dir, temporary);
      fail(ec);
    }
    return;
  }
}

bool Gate::remove(const path& target, Origin origin) const {
  Place place;
  try {
    place = resolve(target, origin, Follow::no, MakeFolders::no);
  } catch (const MissingFolder&) {
    return false;
  }
  if (place.entry.kind == platform::EntryKind::missing) return false;
  if (place.entry.kind == platform::EntryKind::directory)
    fail(std::make_error_code(std::errc::is_a_directory));
  if (const auto ec = platform::unlink_at(place.folder->handle, place.name)) {
    if (ec == std::errc::no_such_file_or_directory) return false;
    fail(ec);
  }
  return true;
}

void Gate::remove_empty_folder(const path& target, Origin origin) const {
  const Place place = resolve(target, origin, Follow::no, MakeFolders::no);
  if (const auto ec = platform::remove_dir_at(place.folder->handle, place.name)) fail(ec);
}

void Gate::make_folders(const path& target, Origin origin) const {
  const Anchor anchor = anchor_of(target, origin);
  try {
    folder(anchor, anchor.parts, target, MakeFolders::yes);
  } catch (const InSource& source) {
    throw on_source(target, source.where);
  }
}

void Gate::symlink(const path& source, const path& link, Origin origin) const {
  const Place place = with_context(
      [&] { return fmt::format("unable to create parent dirs for {}", link.string()); },
      [&] { return resolve(link, origin, Follow::no, MakeFolders::yes); });
  if (place.entry.kind == platform::EntryKind::directory) {
    throw_with_cause(fmt::format("unable to remove existing target {}", link.string()),
                     os_error(std::make_error_code(std::errc::is_a_directory)));
  }
  // A file its owner may not write stays as the user made it, as a written target does.
  if (place.entry.kind == platform::EntryKind::file &&
      (place.entry.permissions & stdfs::perms::owner_write) == stdfs::perms::none) {
    throw_with_cause(fmt::format("unable to remove existing target {}", link.string()),
                     os_error(std::make_error_code(std::errc::permission_denied)));
  }
  const auto failed = [&](const std::error_code& cause) {
    throw_with_cause(fmt::format("unable to symlink {} -> {}", source.string(), link.string()),
                     os_error(cause));
  };
  // A relative source is read from the link's folder, as the system will read it.
  std::error_code ec;
  const path seen = source.is_absolute() ? source : place.folder->real / source;
  const auto kind =
      stdfs::is_directory(seen, ec) ? platform::LinkTo::directory : platform::LinkTo::file;
  const platform::DirHandle& dir = place.folder->handle;
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = fs::temporary_name(place.name);
    ec = platform::create_link_at(dir, temporary, source, kind);
    if (ec != std::errc::file_exists || attempt == 8) break;
  }
  if (ec) failed(ec);
  // Renamed over whatever is there: the link path never stands empty.
  if (const auto renamed =
          platform::rename_at(dir, temporary, dir, place.name, platform::Replace::yes)) {
    platform::unlink_at(dir, temporary);
    failed(renamed);
  }
}

}  // namespace fennowick::utils::gate
