#include "cli/skills.hpp"

#include "cli/unavailable.hpp"

namespace fennowick::cli::skills {

void add_skill(AddSkillOptions) {
  command_unavailable("skills new");
}

void remove_skill(RmSkillOptions) {
  command_unavailable("skills rm");
}

void list_skills(SubLsOptions) {
  command_unavailable("skills ls");
}

}  // namespace fennowick::cli::skills
