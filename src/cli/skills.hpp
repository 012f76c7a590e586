// `skills new`, `skills rm`, `skills ls`.
#pragma once

#include "cli/options.hpp"

namespace fennowick::cli::skills {

/// Creates a skill scaffold.
void add_skill(AddSkillOptions options);

/// Removes a skill and its deployed copies.
void remove_skill(RmSkillOptions options);

/// Lists the skills.
void list_skills(SubLsOptions options);

}  // namespace fennowick::cli::skills
