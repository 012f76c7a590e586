/*
 * Loads skills from their directories and converts a skill between its SKILL.md text, its metadata
 * JSON and its template context. `load_skills` lists the skills directory and reads and parses
 * each entry in parallel with `read_skill`. Then, in listing order, it skips entries without a
 * SKILL.md or with an unusable name, and warns when the directory and the skill name differ.
 * Parsing and writing go through `markdown_item` with the `MESSAGES` texts, and `read_metadata`
 * maps the front matter onto `SkillMetadata` with the `yaml_record` readers.
 */
#include "core/features/skill.hpp"

#include <fmt/format.h>

#include "core/features/directory_entries.hpp"
#include "core/features/markdown_item.hpp"
#include "core/features/yaml_record.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/logs.hpp"
#include "utils/parallel.hpp"
#include "utils/path.hpp"
#include "utils/text.hpp"

namespace fennowick::core::features::skill {
namespace {

using namespace yaml_record;

constexpr markdown_item::Messages MESSAGES = {"failed to parse skill markdown",
                                              "failed to parse skill markdown metadata",
                                              "failed to serialize skill metadata to YAML"};

SkillMetadata read_metadata(const Json& value) {
  // The required keys go into local optionals so that a missing key can be told apart; `field`
  // also reads a null, so a null `name` fails in `read_string` as an invalid type, not as missing.
  std::optional<std::string> name;
  std::optional<std::string> description;
  SkillMetadata metadata;
  read_fields(
      expect_mapping(value, "struct SkillMetadata"),
      {
          field("name", name, read_string),
          field("description", description, read_string),
          optional_field("license", metadata.license, read_string),
          optional_field("compatibility", metadata.compatibility, read_string),
          optional_field("metadata", metadata.metadata, read_string_map),
          optional_field("allowed-tools", metadata.allowed_tools, read_string),
          optional_field("disable-model-invocation", metadata.disable_model_invocation, read_bool),
          optional_field("user-invocable", metadata.user_invocable, read_bool),
          optional_field("paths", metadata.paths, read_string_list),
      });
  // Checked only after `read_fields` is done, so a wrongly typed field anywhere in the front
  // matter is reported before a missing `name` or `description`.
  if (!name) fail_missing_field("name");
  if (!description) fail_missing_field("description");
  metadata.name = std::move(*name);
  metadata.description = std::move(*description);
  return metadata;
}

void warn_on_name_mismatch(const utils::fs::path& dir, const utils::fs::path& file,
                           const std::string& name) {
  const std::string dir_name = dir.filename().string();
  // A directory name that is not valid UTF-8 is never compared, so it never warns.
  if (!utils::text::is_valid_utf8(dir_name) || dir_name == name) return;
  utils::logs::warning(
      LOG_TARGET,
      fmt::format("Skill directory name '{}' does not match name '{}' in SKILL.md (path: {})",
                  dir_name, name, file.string()));
}

constexpr const char* SKILL_FILE = "SKILL.md";

// The skill in the directory `entry`; absent when `entry` is no directory or has no SKILL.md.
std::optional<Skill> read_skill(const std::filesystem::path& entry) {
  // A plain file among the entries gives no skill here; `load_skills` asks `is_dir` again to keep
  // such entries quiet.
  if (!utils::path::is_dir(entry)) return std::nullopt;
  const auto file = entry / SKILL_FILE;
  if (!is_file(file)) return std::nullopt;
  // A SKILL.md that exists but cannot be read throws under this context rather than being skipped.
  const std::string text = with_context("failed to read skill SKILL.md",
                                        [&] { return utils::fs::read_to_string(file); });
  return parse_skill_markdown(text);
}

}  // namespace

std::vector<Skill> load_skills(const std::filesystem::path& skills_dir) {
  const std::vector<std::filesystem::path> entries = directory_entries(skills_dir);
  // Read and parsed on every core; the warnings and the first failure come in listing order.
  std::vector<utils::parallel::Attempt<std::optional<Skill>>> loaded =
      utils::parallel::attempt_each<std::optional<Skill>>(std::span(entries), read_skill);
  std::vector<Skill> skills;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::filesystem::path& entry = entries[i];
    // Taking the attempts in listing order is what makes the first failing entry throw only after
    // the warnings of the entries before it.
    std::optional<Skill> skill = loaded[i].take();
    if (!skill) {
      // An absent skill is either a non-directory, skipped silently, or a directory with no
      // SKILL.md, skipped with a warning.
      if (utils::path::is_dir(entry)) {
        utils::logs::warning(
            LOG_TARGET,
            fmt::format("Skill directory '{}' has no SKILL.md, skipping", entry.string()));
      }
      continue;
    }
    // The directory name is checked first and `||` short-circuits, so a refused directory name
    // stops the skill's own name from being checked; either refusal drops the skill.
    if (!markdown_item::usable_name(LOG_TARGET, entry, "skill directory",
                                    entry.filename().string()) ||
        !markdown_item::usable_name(LOG_TARGET, entry / SKILL_FILE, "skill",
                                    skill->metadata.name)) {
      continue;
    }
    // A differing name only warns; the skill is still kept.
    warn_on_name_mismatch(entry, entry / SKILL_FILE, skill->metadata.name);
    skills.push_back(std::move(*skill));
  }
  return skills;
}

Skill parse_skill_markdown(std::string_view text) {
  return markdown_item::parse_item<Skill>(text, MESSAGES, read_metadata);
}

std::string skill_to_markdown(const Skill& skill) {
  return markdown_item::write(metadata_to_json(skill.metadata), skill.content, MESSAGES);
}

// Each optional key is written only when present, so a stored `false` stays while an absent
// boolean leaves no key.
Json metadata_to_json(const SkillMetadata& metadata) {
  Json object = Json::object();
  object["name"] = metadata.name;
  object["description"] = metadata.description;
  if (metadata.license) object["license"] = *metadata.license;
  if (metadata.compatibility) object["compatibility"] = *metadata.compatibility;
  if (metadata.metadata) object["metadata"] = *metadata.metadata;
  if (metadata.allowed_tools) object["allowed-tools"] = *metadata.allowed_tools;
  if (metadata.disable_model_invocation) {
    object["disable-model-invocation"] = *metadata.disable_model_invocation;
  }
  if (metadata.user_invocable) object["user-invocable"] = *metadata.user_invocable;
  if (metadata.paths) object["paths"] = *metadata.paths;
  return object;
}

Json template_context(const Skill& skill) {
  // The SKILL.md body joins the metadata keys under `content` in the item's context.
  return markdown_item::item_context(FeatureKind::skill, metadata_to_json(skill.metadata),
                                     skill.content);
}

}  // namespace fennowick::core::features::skill
