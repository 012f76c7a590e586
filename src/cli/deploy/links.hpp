// Link mode of skills and the ignore file: the provider's target becomes a
// symbolic link to the source in the application directory, and every other
// file of a skill is linked beside its `SKILL.md`. No link replaces a source.
#pragma once

#include <filesystem>
#include <vector>

#include "cli/deploy/context.hpp"
#include "cli/deploy/outcome.hpp"
#include "core/features/ignore.hpp"
#include "core/features/skill.hpp"
#include "utils/error.hpp"
#include "utils/gate.hpp"

namespace fennowick::cli::deploy {

/// `.agentignore` in the application directory, which the ignore target links to. Never fails.
std::filesystem::path ignore_link_source(const DeployContext& ctx);

/// The skill's `SKILL.md` in the skills directory, named without a look at the disk. Throws
/// "unable to resolve source path for symlink" over "invalid skill name for source path".
std::filesystem::path skill_source_file(const core::features::skill::Skill& skill,
                                        const DeployContext& ctx);

/// `skill_source_file`, which the skill's target links to, once the skills directory is found
/// to be one. Throws "unable
/// to resolve source path for symlink" over "invalid skill name for source path" or the
/// missing directory's error.
std::filesystem::path skill_link_source(const core::features::skill::Skill& skill,
                                        const DeployContext& ctx);

/// Links the provider's ignore target to `.agentignore`. Throws the gate's refusal when the link
/// would replace a source, or "unable to symlink {source} -> {link}".
void link_agent_ignore(const DeployItem<core::features::ignore::Patterns>& unit,
                       const DeployContext& ctx, DeployReport& report);

/// Links the provider's skill target to the skill's `SKILL.md` and its other files beside it.
/// Throws as `skill_link_source`, `the gate's refusal` when the link would
/// replace a source, "unable to symlink {source} -> {link}", "symlink target path has no
/// parent directory" or the errors of `link_skill_extra_files`.
void link_skill(const DeployItem<core::features::skill::Skill>& unit, const DeployContext& ctx,
                DeployReport& report);

/// The link paths made (or, in a dry run, planned) under `target_dir` for every regular file
/// below `source_dir` except `skip`, in walk order. Throws "unable to canonicalize source dir
/// {path}", "unable to canonicalize skip path {path}" or the errors of `link_extra_dir`.
std::vector<std::filesystem::path> link_skill_extra_files(const std::filesystem::path& source_dir,
                                                          const std::filesystem::path& target_dir,
                                                          const std::filesystem::path& skip,
                                                          bool dry_run,
                                                          const utils::gate::Gate& gate,
                                                          utils::gate::Origin origin);

/// Walks `dir` below `root`: sub-directories become directories under `target_root`, regular
/// files links, appended to `out`. A link to a folder that leads back into the folder being
/// walked (`root`, or a folder the walk is in) is linked as it is, not walked. Throws the
/// listing error, `relative_path_error`, "unable to create target dir {path}", "unable to
/// symlink extra file {source} -> {link}" or `the gate's refusal`.
void link_extra_dir(const std::filesystem::path& root, const std::filesystem::path& dir,
                    const std::filesystem::path& target_root, const std::filesystem::path& skip,
                    bool dry_run, const utils::gate::Gate& gate, utils::gate::Origin origin,
                    std::vector<std::filesystem::path>& out);

/// "unable to compute relative path for extra file".
Error relative_path_error();

}  // namespace fennowick::cli::deploy
