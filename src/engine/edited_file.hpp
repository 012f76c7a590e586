// The edited-file rule: a target that no longer holds what a deploy recorded for it was
// edited by the user, and stays as the user left it, with one warning. A deploy, its
// landing of files and an undeploy all judge a target by it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/deploy_report.hpp"

namespace fennowick::engine::edited_file {

/// Whether a file still holds the content a deploy recorded for it.
enum class State { unchanged, edited };

/// `unchanged` when the file's SHA-256 `on_disk` is the `recorded` one, else `edited`.
State state_of(std::string_view on_disk, std::string_view recorded);

/// What a deploy knows of one target before it writes it.
struct DeployTarget {
  const std::filesystem::path& target;
  /// The last deploy's record of the target; none when there is none.
  const std::optional<deploy_report::CacheEntry>& recorded;
  /// The SHA-256 of what this deploy would write.
  std::string_view rendered_hash;
  /// The bytes a merge has just read from the target, hashed instead of the file; null when
  /// none were read.
  const std::string* bytes_read = nullptr;
  /// Whether what would be written is merged into the target's content.
  bool merged = false;
};

/// The outcome the rule gives a deploy target, none when the target is to be written: only
/// a rendering equal to the recorded one looks at the file (none when it cannot be hashed);
/// `Unchanged` when it holds the recorded content; a merge over other content is written;
/// any other content gives `UserEdited`, after the warning `warn_deploy_kept`. Throws the
/// hashing error of a file that exists but cannot be read.
std::optional<deploy_report::FileOutcome> judge_deploy_target(const DeployTarget& target,
                                                              std::string_view log_target);

/// Warns "Target file {path} was manually edited; skipping" under `log_target`.
void warn_deploy_kept(std::string_view log_target, std::string_view path);

/// Warns "skipping user-edited file: {path}" under `log_target`.
void warn_undeploy_kept(std::string_view log_target, std::string_view path);

}  // namespace fennowick::engine::edited_file
