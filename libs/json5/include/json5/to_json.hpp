#pragma once

#include <string_view>

#include <json5/parse.hpp>
#include <nlohmann/json.hpp>

namespace json5 {

/// Returns `value` as ordered JSON; of a repeated key the later value wins, at the first key's
/// place. Never fails.
nlohmann::ordered_json to_json(const Value& value);

/// Returns to_json(parse(text, grammar)); throws ParseError as parse does.
nlohmann::ordered_json parse_json(std::string_view text, Grammar grammar);

}  // namespace json5
