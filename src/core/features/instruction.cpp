/*
 * Reads INSTRUCTIONS.md as a single item and builds its template context under the instruction
 * key.
 */
#include "core/features/instruction.hpp"

#include "core/features/traits.hpp"
#include "utils/fs.hpp"

namespace fennowick::core::features::instruction {

Json template_context(std::string_view content) {
  Json inner = Json::object();
  inner["content"] = content;
  return traits::feature_context(FeatureKind::instruction, std::move(inner));
}

std::vector<std::string> load_instruction(const std::filesystem::path& application_dir) {
  const auto file = application_dir / "INSTRUCTIONS.md";
  std::vector<std::string> items;
  // Unlike the agent-ignore file, a missing file is not read as empty: the read error propagates.
  items.push_back(utils::fs::read_to_string(file));
  return items;
}

}  // namespace fennowick::core::features::instruction
