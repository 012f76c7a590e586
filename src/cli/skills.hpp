// `skills new`, `skills rm`, `skills ls`.
#pragma once

#include "cli/options.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::skills {

/// Creates a skill scaffold in `workspace`.
void add_skill(AddSkillOptions options, const utils::path::Workspace& workspace);

/// Removes a skill and its deployed copies.
void remove_skill(RmSkillOptions options, const utils::path::Workspace& workspace);

/// Lists the skills.
void list_skills(SubLsOptions options, const utils::path::Workspace& workspace);

}  // namespace fennowick::cli::skills
