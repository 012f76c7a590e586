// What deploying produces: the outcome of one item at one target, the
// dry-run plan lines and the report of a job or of a whole deploy. Plain
// records, shared by the renderer that makes outcomes and the command that
// reports them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fennowick::engine::deploy_report {

/// `CacheEntry::merge` of a file that held only what the deploy rendered.
inline constexpr const char* MERGE_NONE = "none";

/// The record of one deployed file: the SHA-256 of its content, its path, and for a target
/// in a mergeable format whether the deploy merged into content that was not its own.
struct CacheEntry {
  std::string hash{};
  std::string target{};
  /// The format name ("json", "jsonc", "toml", "yaml") when the file held more than the
  /// deploy's rendering, `MERGE_NONE` when it was the deploy's own; absent for other targets
  /// and in records written before this was kept.
  std::optional<std::string> merge{};
  /// What the merge changed in the file, as `merge_changes::to_text` writes it; absent for
  /// other targets and in records written before this was kept, which undeploy then judges
  /// by rendering the item again.
  std::optional<std::string> merged{};

  friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
};

/// The result of deploying one item to one target, variants in this order.
struct FileOutcome {
  /// The content was written; the entry records it.
  struct Written {
    CacheEntry entry;
  };
  /// The file already holds the recorded content.
  struct Unchanged {};
  /// The rendering equals the recorded one but the user changed the file.
  struct UserEdited {
    std::filesystem::path path;
  };
  /// Dry run: the item would be written with `content`.
  struct Planned {
    std::filesystem::path path;
    std::string content;
  };
  /// The merge into the existing file failed; nothing was written.
  struct MergeSkipped {
    std::filesystem::path path;
    std::string reason;
  };
  /// A link was made (or, in a dry run, would be).
  struct Symlinked {
    std::filesystem::path path;
  };

  std::variant<Written, Unchanged, UserEdited, Planned, MergeSkipped, Symlinked> value;
};

/// The planned action of a dry-run plan line, variants in this order.
struct PlanAction {
  struct Create {};
  struct Update {};
  /// Another provider wins the path.
  struct Skipped {
    std::string winner;
  };
  struct Symlink {};

  std::variant<Create, Update, Skipped, Symlink> value;
};

/// One dry-run plan line: a target or link path and what would happen to it.
struct PlanEntry {
  std::filesystem::path path;
  PlanAction action;
};

/// The report of a job or a deploy; two combine by adding the counts and
/// appending the lists.
struct DeployReport {
  std::vector<PlanEntry> plan{};
  std::vector<std::filesystem::path> linked{};
  std::size_t written = 0;
  std::size_t skipped = 0;
  /// The messages of the units the file gate refused, which changed nothing and count as
  /// skipped; the run fails once every other unit is done.
  std::vector<std::string> refused{};
};

}  // namespace fennowick::engine::deploy_report
