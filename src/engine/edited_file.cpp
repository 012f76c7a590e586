/*
 * Applies the edited-file rule by comparing SHA-256 hex strings. `judge_deploy_target` hashes the
 * target only when this rendering matches the recorded one, and returns a finished outcome or none
 * so the deploy writes. The two warnings give deploy and undeploy their fixed messages.
 */
#include "engine/edited_file.hpp"

#include <fmt/format.h>

#include "utils/hash.hpp"
#include "utils/logs.hpp"

namespace fennowick::engine::edited_file {

using deploy_report::FileOutcome;

State state_of(std::string_view on_disk, std::string_view recorded) {
  return on_disk == recorded ? State::unchanged : State::edited;
}

std::optional<FileOutcome> judge_deploy_target(const DeployTarget& target,
                                               std::string_view log_target) {
  // With no record, or a rendering that differs from the record (recorded A, rendered B), the file
  // is written whatever it holds, so it is never read.
  if (!target.recorded || target.recorded->hash != target.rendered_hash) return {};
  // A merge has just read the file: its bytes are what is on disk, with no second read.
  const std::optional<std::string> on_disk = target.bytes_read
                                                 ? utils::hash::sha256_hex(*target.bytes_read)
                                                 : utils::hash::sha256_file(target.target);
  // No hash for the file gives none, so the target is written again.
  if (!on_disk) return {};
  if (state_of(*on_disk, target.recorded->hash) == State::unchanged)
    return FileOutcome{FileOutcome::Unchanged{}};
  // Content unlike the record counts as a user edit only when not merging; a merge is written over
  // it.
  if (target.merged) return {};
  warn_deploy_kept(log_target, target.target.string());
  return FileOutcome{FileOutcome::UserEdited{target.target}};
}

void warn_deploy_kept(std::string_view log_target, std::string_view path) {
  utils::logs::warning(log_target,
                       fmt::format("Target file {} was manually edited; skipping", path));
}

void warn_undeploy_kept(std::string_view log_target, std::string_view path) {
  utils::logs::warning(log_target, fmt::format("skipping user-edited file: {}", path));
}

}  // namespace fennowick::engine::edited_file
