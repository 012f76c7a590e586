// The run's sources as real paths: the application directory as the user
// laid it out, and wherever the links in it lead. Nothing a deploy writes,
// merges or removes may land on one of them, whatever link at the file or at
// a folder above it leads there. The set is made once per run, by the first
// check, so a run that changes nothing never walks the sources; a check costs
// one look-up of the target's real folder (shared by the files of a folder)
// and one set look-up per component of that path.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "utils/error.hpp"

namespace fennowick::engine::sources {

using std::filesystem::path;

/// The real paths of a run's sources; safe to share between threads.
class Sources {
 public:
  /// The application directory `application_dir` and every link below it, followed; a link
  /// back up to the directory or above it is not followed, and a folder that cannot be read
  /// gives what could. Found by the first `contains`. Never fails.
  explicit Sources(const path& application_dir);
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;

  /// Whether the real path `real` is a source: it, or a folder above it, is one.
  bool contains(const path& real) const;

  /// The real path of the entry `p` itself, not followed when it is a link: its folder's real
  /// path with its name; the missing part of that folder kept as written. Throws the
  /// file-system error.
  path real_entry(const path& p) const;

  /// Where writing to `p` in place lands: its chain of links followed, then as `real_entry`.
  /// Throws the file-system error.
  path real_landing(const path& p) const;

 private:
  /// The real paths of the sources, found on the first call.
  const std::set<std::string>& roots() const;
  void add_links_below(const path& app, const path& dir, int depth) const;
  /// The real path of the absolute folder `folder`, remembered for the run.
  path real_folder(const path& folder) const;

  path application_dir_;
  mutable std::once_flag found_;
  mutable std::set<std::string> roots_;
  /// Real paths of folders looked up before, by their absolute path.
  mutable std::mutex mutex_;
  mutable std::unordered_map<std::string, path> real_folders_;
};

/// "{target} leads to the source {source}; refusing to change it".
Error leads_to_source(const path& target, const path& source);

}  // namespace fennowick::engine::sources
