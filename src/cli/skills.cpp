#include "cli/skills.hpp"

#include "cli/listing.hpp"
#include "cli/unavailable.hpp"
#include "core/features/skill.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::skills {

void add_skill(AddSkillOptions) {
  command_unavailable("skills new");
}

void remove_skill(RmSkillOptions) {
  command_unavailable("skills rm");
}

void list_skills(SubLsOptions options) {
  list_items(options, Listing{.source_dir = utils::path::skills_dir,
                              .load =
                                  [](const std::filesystem::path& dir) {
                                    return to_list_items(core::features::skill::load_skills(dir));
                                  },
                              .load_context = "failed to load skills",
                              .noun = "skill",
                              .none_found = "No skills found.",
                              .filter = options.skill});
}

}  // namespace fennowick::cli::skills
