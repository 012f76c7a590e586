/*
 * Implements `skills new`, `rm` and `ls` by describing skills to the shared item and listing
 * helpers. A skill is a directory under the skills directory holding SKILL.md. New skills get
 * markdown built by scaffold from the name and three prompted values: description, license and
 * compatibility. Each function takes the parsed options and the workspace from the runner.
 */
#include "cli/skills.hpp"

#include "cli/item_actions.hpp"
#include "cli/listing.hpp"
#include "core/features/skill.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::skills {
namespace {

// Body text of a new skill; its "{name}" is replaced with the skill's name.
constexpr std::string_view SKILL_BODY =
    "# {name}\n\nInstructions for the agent to follow when this skill is activated.\n\n"
    "## When to use\n\nDescribe when this skill should be used.\n\n## Instructions\n\n"
    "1. First step\n2. Second step\n3. Additional steps as needed\n";

// `values` follow the order of .prompts: values[0] description, used as given; values[1] license
// and values[2] compatibility, each passed through trimmed_or_absent. Every scaffold gets metadata
// version "1.0".
std::string scaffold(std::string_view name, const std::array<std::string, 3>& values) {
  core::features::skill::Skill skill;
  skill.metadata.name = name;
  skill.metadata.description = values[0];
  skill.metadata.license = trimmed_or_absent(values[1]);
  skill.metadata.compatibility = trimmed_or_absent(values[2]);
  skill.metadata.metadata = std::map<std::string, std::string>{{"version", "1.0"}};
  skill.content = fill_name_placeholder(SKILL_BODY, name);
  return core::features::skill::skill_to_markdown(skill);
}

// Built once on the first call as a function-local static, which C++ initialises only once even
// across threads; the returned reference stays valid for the whole run.
const ItemActions& actions() {
  static const ItemActions instance{
      .kind = "skill",
      .title = "Skill",
      .log_target = "fennowick::cli::skills",
      .is_directory = true,
      .item_path =
          [](const std::filesystem::path& app, std::string_view name) {
            // item_path is the skill's directory (is_directory is true); new_file below is
            // SKILL.md inside that same directory, and both convert the name from UTF-8.
            return app / utils::path::SKILLS_DIR_NAME / utils::path::from_utf8(name);
          },
      .new_file =
          [](const std::filesystem::path& app, std::string_view name) {
            return app / utils::path::SKILLS_DIR_NAME / utils::path::from_utf8(name) / "SKILL.md";
          },
      .prompts = {{{"Description", "What does this skill do?"},
                   {"License", "e.g. MIT"},
                   {"Compatibility", "e.g. Requires openspec CLI."}}},
      .scaffold = scaffold,
      .scaffold_context = "failed to scaffold skill",
      .write_context = "failed to write SKILL.md"};
  return instance;
}

}  // namespace

// The values are listed in prompt order, description, license, compatibility, to match the indexes
// that scaffold reads.
void add_skill(AddSkillOptions options, const utils::path::Workspace& workspace) {
  add_item(actions(),
           NewItem{.name = options.name,
                   .values = {options.description, options.license, options.compatibility},
                   .force = options.force,
                   .deploy = auto_deploy(options.deploy, options.no_deploy)},
           workspace);
}

void remove_skill(RmSkillOptions options, const utils::path::Workspace& workspace) {
  remove_item(actions(),
              RemoveItem{.name = options.name,
                         .force = options.force,
                         .deploy = auto_deploy(options.deploy, options.no_deploy)},
              workspace);
}

// Loads skills from the workspace's skills directory; options.skill narrows the listing.
void list_skills(SubLsOptions options, const utils::path::Workspace& workspace) {
  list_items(options,
             Listing{.source_dir = utils::path::skills_dir,
                     .load =
                         [](const std::filesystem::path& dir) {
                           return to_list_items(core::features::skill::load_skills(dir));
                         },
                     .load_context = "failed to load skills",
                     .noun = "skill",
                     .none_found = "No skills found.",
                     .filter = options.skill},
             workspace);
}

}  // namespace fennowick::cli::skills
