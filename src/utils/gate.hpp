// The one way the program changes a file: every write, rename, link and removal of a target
// goes through a gate that resolves the path beneath its root by open directories, one
// component at a time (or in one call where the system can refuse links itself), so that a
// link can lead only where the root's own tree goes. The last step names an entry of the
// resolved folder, never a path again. It refuses what may not change: anything reached
// through a link out of the root, a source (by file identity, so bind mounts and hard-linked
// folders count too), anything in the root's `.git`, and every entry that is no regular file.
// It knows the root, the sources and where each path came from; nothing of deploys.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_handle.hpp"
#include "utils/error.hpp"

namespace fennowick::utils::gate {

using std::filesystem::path;

/// Where a path the gate is asked to change came from.
enum class Origin {
  /// The user's own configuration: it may name a place outside the root on purpose, which is
  /// then resolved beneath its own folder.
  user,
  /// Anything from outside (a registry's defaults, a record on disk): it must stay in the root.
  outside,
  /// The program's own records beside the sources (the cache, its journal): they must stay
  /// beneath `Bounds::own_root` and are never sources, and a link at one is replaced, never
  /// written through.
  own,
};

/// Whether a link at the last component is followed (while it stays beneath the anchor) or
/// is itself the entry worked on.
enum class Follow { yes, no };

/// What reading or writing a file does with a link at its path.
enum class AtLink {
  /// Goes where it leads, while that stays in bounds: a target.
  follow,
  /// Takes it for no file, which a write replaces: the program's own records.
  replace,
  /// Refuses: a user's file the program keeps a part of.
  refuse,
};

/// Whether missing folders on the way are made.
enum class MakeFolders { yes, no };

/// What the gate guards.
struct Bounds {
  /// The root: the workspace.
  path root;
  /// Where the program's own records live (the application directory, wherever its links
  /// lead): `Origin::own` paths resolve beneath it. Empty: they resolve beneath `root`.
  path own_root{};
  /// Folders whose whole tree is a source, links in them followed (the application directory).
  std::vector<path> source_trees{};
  /// Files that are sources (an `--env` file, a local template).
  std::vector<path> source_files{};
  /// Resolves one component at a time even where the system could do it in one call, as on
  /// kernels without that call: for tests of that path.
  bool walk_only = false;
};

/// A folder the gate resolved and holds open.
struct Folder {
  platform::DirHandle handle;
  platform::FileId id;
  /// Its real path, for messages.
  path real;
  /// Whether the gate made it: nothing earlier runs left can be in it.
  bool made = false;
};

/// An entry the gate resolved: its open folder and its name there.
struct Place {
  std::shared_ptr<const Folder> folder;
  std::string name;
  /// What stands there now (a link not followed; a followed one is resolved already).
  platform::EntryInfo entry;

  /// The entry's real path, for messages.
  path real() const;
};

/// A change the gate refuses: "refusing to change {target}: {why}".
class Refused : public Error {
 public:
  using Error::Error;
};

/// A folder on the way to a target that is not there, where none was to be made.
class MissingFolder : public Error {
 public:
  using Error::Error;
};

/// The refusal of a change to `target`, saying why it may not change.
Refused refusal(const path& target, std::string_view why);

/// The refusal `error` is, or has among its nested causes; null when there is none.
const Refused* refusal_in(const std::exception& error);

/// Guards one root; safe to share between threads. Resolved folders are kept open for the
/// gate's life, so that the files of one folder cost one resolution.
class Gate {
 public:
  explicit Gate(Bounds bounds);
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  ~Gate();

  /// The root as given.
  const path& root() const { return bounds_.root; }

  /// Finds the sources now, before anything of them goes, instead of at the first change.
  void survey_sources() const { source_ids(); }

  /// Resolves `target` (absolute, or relative to the current directory) to its folder and
  /// name, the folder beneath the root, or for a user's path outside the root beneath the
  /// folder it names. Refuses, with the target and the link that leads away, a resolution that
  /// leaves its anchor, a path from outside that names a place outside the root, a place in
  /// the root's `.git`, a folder or file that is a source, and a link chain too long. With
  /// `MakeFolders::yes` makes the missing folders on the way; without, a missing folder is
  /// "No such file or directory". Throws the refusal or the file-system error.
  Place resolve(const path& target, Origin origin, Follow follow, MakeFolders make) const;

  /// `resolve` that also requires what stands at the place to be a regular file or nothing:
  /// a folder is "Is a directory", anything else (a device, a pipe) a refusal; a link there is
  /// as `at` says.
  Place resolve_file(const path& target, Origin origin, MakeFolders make,
                     AtLink at = AtLink::follow) const;

  /// The content of the regular file `target` (links followed while they stay in bounds) and
  /// its stamp; absent when nothing is there. Throws as `resolve_file`, or the read error.
  std::optional<std::string> read(const path& target, Origin origin, AtLink at = AtLink::follow,
                                  platform::FileStamp* stamp = nullptr) const;

  /// Replaces the whole content of `target` (links followed while in bounds) with `bytes`
  /// through a temporary beside it, keeping its permission bits. Throws as `resolve_file`, or
  /// the file-system error.
  void write(const path& target, std::string_view bytes, Origin origin,
             AtLink at = AtLink::follow) const;

  /// Deletes the entry at `target` itself (a link, never where it leads; a folder never: "Is a
  /// directory"). Returns false when nothing is there. Throws as `resolve`, or the error.
  bool remove(const path& target, Origin origin) const;

  /// Deletes the folder at `target` when it is empty. Throws as `resolve`, or the error.
  void remove_empty_folder(const path& target, Origin origin) const;

  /// Makes the folder `target` and the missing ones above it. Throws as `resolve`.
  void make_folders(const path& target, Origin origin) const;

  /// Makes `link` a link holding `source` as written, replacing what is at `link` in one step
  /// (a folder never: "Is a directory"; a file its owner may not write never: "Permission
  /// denied"). Throws as `resolve`, or the error.
  void symlink(const path& source, const path& link, Origin origin) const;

 private:
  struct Anchor;
  /// The anchor `target` resolves beneath and its components below it.
  Anchor anchor_of(const path& target, Origin origin) const;
  /// The components of the resolved folder `real` below the root, when one of its folders is
  /// the root by identity.
  std::optional<std::vector<std::string>> below_root(const path& real) const;
  /// The folder the text `relative` names beneath `anchor`, resolved and kept.
  std::shared_ptr<const Folder> folder(const Anchor& anchor, const std::vector<std::string>& parts,
                                       const path& target, MakeFolders make) const;
  /// `resolve` beneath `anchor`.
  Place resolve_from(Anchor anchor, const path& target, Follow follow, MakeFolders make) const;
  /// Throws the refusal of the link `name` in `folder` at a file never written through one.
  [[noreturn]] void refuse_link(const path& target, const Folder& folder,
                                const std::string& name) const;
  /// The walk one component at a time behind `folder`.
  std::shared_ptr<const Folder> walk(const Anchor& anchor, const std::vector<std::string>& parts,
                                     const path& target, MakeFolders make) const;
  /// Whether `id` is the root's `.git` folder, however it was named.
  bool is_git_id(const platform::FileId& id) const;
  void refuse_sources(const path& target, const Place& place) const;
  void add_source_tree(const path& tree) const;
  void add_sources_below(const path& tree, const path& dir, const platform::DirHandle& handle,
                         int depth) const;
  /// The identities of the sources, found on first use.
  const std::set<platform::FileId>& source_ids() const;

  Bounds bounds_;
  path root_real_;
  std::shared_ptr<const Folder> root_;
  path own_real_;
  std::shared_ptr<const Folder> own_;
  mutable std::mutex mutex_;
  /// Folders resolved before, by their anchor's real path and their components.
  mutable std::map<std::string, std::shared_ptr<const Folder>> folders_;
  mutable std::once_flag sources_found_;
  mutable std::set<platform::FileId> source_ids_;
};

}  // namespace fennowick::utils::gate
