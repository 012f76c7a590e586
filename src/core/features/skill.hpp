// Skills: directories under `skills` in the application directory, each
// with a `SKILL.md` (Markdown with YAML front matter) and files of its own.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/features/feature_kind.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::core::features::skill {

/// The front matter of a `SKILL.md`.
struct SkillMetadata {
  std::string name;
  std::string description;
  std::optional<std::string> license = std::nullopt;
  std::optional<std::string> compatibility = std::nullopt;
  /// Ordered by key, whatever order the file used.
  std::optional<std::map<std::string, std::string>> metadata = std::nullopt;
  std::optional<std::string> allowed_tools = std::nullopt;      // `allowed-tools`
  std::optional<bool> disable_model_invocation = std::nullopt;  // `disable-model-invocation`
  std::optional<bool> user_invocable = std::nullopt;            // `user-invocable`
  std::optional<std::vector<std::string>> paths = std::nullopt;

  friend bool operator==(const SkillMetadata&, const SkillMetadata&) = default;
};

/// One skill: its front matter and the Markdown body of its `SKILL.md`.
struct Skill {
  static constexpr FeatureKind kind = FeatureKind::skill;

  SkillMetadata metadata;
  std::string content;

  friend bool operator==(const Skill&, const Skill&) = default;
};

/// The log target of the loader's warnings.
inline constexpr const char* LOG_TARGET = "fennowick::core::features::skill";

/// Every directory under `skills_dir` that holds a `SKILL.md`, in listing
/// order; warns about directories without one (skipped), about a directory or
/// skill name that is not one plain path component (skipped) and about a
/// directory named unlike its skill (loaded). Throws the file-system error of the
/// listing, "failed to read skill SKILL.md" over a read error, or the parse
/// error of a `SKILL.md`.
std::vector<Skill> load_skills(const std::filesystem::path& skills_dir);

/// The skill in `text`; throws "failed to parse skill markdown" over the
/// YAML reader's error or a field that does not fit, and "failed to parse
/// skill markdown metadata" when there is no front matter or it is blank.
Skill parse_skill_markdown(std::string_view text);

/// "---\n", the metadata as YAML, "---\n\n", then the content; throws
/// "failed to serialize skill metadata to YAML" when the YAML writer fails.
std::string skill_to_markdown(const Skill& skill);

/// `name`, `description`, then each present optional key in table order;
/// never fails.
Json metadata_to_json(const SkillMetadata& metadata);

/// `{"skill": metadata object + "content"}`; never fails.
Json template_context(const Skill& skill);

}  // namespace fennowick::core::features::skill
