#include "core/features/skill.hpp"

#include "core/features/directory_entries.hpp"
#include "core/features/markdown_item.hpp"
#include "core/features/yaml_record.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/text.hpp"

#include <fmt/format.h>

namespace fennowick::core::features::skill {
namespace {

using namespace yaml_record;

constexpr markdown_item::Messages MESSAGES = {"failed to parse skill markdown",
                                              "failed to parse skill markdown metadata",
                                              "failed to serialize skill metadata to YAML"};

void read_field(SkillMetadata& metadata, std::size_t index, const Json& field) {
  switch (index) {
    case 2:
      metadata.license = read_optional("license", field, read_string);
      break;
    case 3:
      metadata.compatibility = read_optional("compatibility", field, read_string);
      break;
    case 4:
      metadata.metadata = read_optional("metadata", field, read_string_map);
      break;
    case 5:
      metadata.allowed_tools = read_optional("allowed-tools", field, read_string);
      break;
    case 6:
      metadata.disable_model_invocation =
          read_optional("disable-model-invocation", field, read_bool);
      break;
    case 7:
      metadata.user_invocable = read_optional("user-invocable", field, read_bool);
      break;
    default:
      metadata.paths = read_optional("paths", field, read_string_list);
  }
}

SkillMetadata read_metadata(const Json& value) {
  std::optional<std::string> name;
  std::optional<std::string> description;
  SkillMetadata metadata;
  for_each_field(expect_mapping(value, "struct SkillMetadata"),
                 {"name", "description", "license", "compatibility", "metadata", "allowed-tools",
                  "disable-model-invocation", "user-invocable", "paths"},
                 [&](std::size_t index, const Json& field) {
                   if (index == 0) {
                     name = read_string("name", field);
                   } else if (index == 1) {
                     description = read_string("description", field);
                   } else {
                     read_field(metadata, index, field);
                   }
                 });
  if (!name) fail_missing_field("name");
  if (!description) fail_missing_field("description");
  metadata.name = std::move(*name);
  metadata.description = std::move(*description);
  return metadata;
}

void warn_on_name_mismatch(const utils::fs::path& dir, const utils::fs::path& file,
                           const std::string& name) {
  const std::string dir_name = dir.filename().string();
  if (!utils::text::is_valid_utf8(dir_name) || dir_name == name) return;
  utils::logs::warning(
      LOG_TARGET,
      fmt::format("Skill directory name '{}' does not match name '{}' in SKILL.md (path: {})",
                  dir_name, name, file.string()));
}

}  // namespace

std::vector<Skill> load_skills(const std::filesystem::path& skills_dir) {
  std::vector<Skill> skills;
  for (const auto& entry : directory_entries(skills_dir)) {
    if (!utils::path::is_dir(entry)) continue;
    const auto file = entry / "SKILL.md";
    if (!is_file(file)) {
      utils::logs::warning(LOG_TARGET, fmt::format("Skill directory '{}' has no SKILL.md, skipping",
                                                   entry.string()));
      continue;
    }
    const std::string text = with_context("failed to read skill SKILL.md",
                                          [&] { return utils::fs::read_to_string(file); });
    Skill skill = parse_skill_markdown(text);
    warn_on_name_mismatch(entry, file, skill.metadata.name);
    skills.push_back(std::move(skill));
  }
  return skills;
}

Skill parse_skill_markdown(std::string_view text) {
  return markdown_item::parse_item<Skill>(text, MESSAGES, read_metadata);
}

std::string skill_to_markdown(const Skill& skill) {
  return markdown_item::write(metadata_to_json(skill.metadata), skill.content, MESSAGES);
}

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
  return markdown_item::item_context(FeatureKind::skill, metadata_to_json(skill.metadata),
                                     skill.content);
}

}  // namespace fennowick::core::features::skill
