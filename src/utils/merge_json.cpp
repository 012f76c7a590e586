#include <json5/json5.hpp>

#include "utils/merge_formats.hpp"

namespace fennowick::utils::merge {
namespace {

// The layout of the existing file is not kept: strict JSON holds no comments.
std::string write_json(std::string_view, const nlohmann::ordered_json& merged, const SetMembers&) {
  return merged.dump(2);
}

}  // namespace

nlohmann::ordered_json read_strict_json(std::string_view text) {
  return json5::parse_json(text, json5::Grammar::strict_json);
}

const TreeFormat json_format{read_strict_json,
                             write_json,
                             "failed to parse existing JSON",
                             "failed to parse rendered JSON",
                             "top-level JSON merge requires objects",
                             "failed to serialize merged JSON"};

}  // namespace fennowick::utils::merge
