// The program's own template helpers: two block helpers that choose a branch,
// four that write a value in a data format, and one text conversion. Each is
// stateless, writes its text unescaped and may run on many threads at once.
#pragma once

#include <string>
#include <string_view>

#include <handlebars/engine.hpp>
#include <handlebars/helper.hpp>

#include "utils/json_fwd.hpp"

namespace fennowick::templates::helpers {

/// The value as text: null empty, booleans "true"/"false", numbers as JSON writes them,
/// strings as they are, arrays "[" + elements joined by ", " + "]", objects "[object]".
/// Never fails.
std::string text_form(const Json& value);

/// `text` in snake case: spaces and hyphens become "_", word starts inside camel case and
/// after digits get a "_", upper-case letters are lower-cased, runs of "_" collapse and
/// leading and trailing "_" are dropped. Bytes that are not UTF-8 stay as they are. Never fails.
std::string snake_case(std::string_view text);

/// `text` with every character replaced by its full Unicode lower-case mapping; bytes that
/// are not UTF-8 stay as they are. Never fails.
std::string to_lower(std::string_view text);

/// `ifEq`: renders the main block when the text forms of parameters 0 and 1 (absent: empty
/// text) are equal, else the inverse block. Never fails on its own.
void if_eq_helper(hbs::HelperCall& call);

/// `ifDefined`: renders the main block when parameter 0 is present and not null, else the
/// inverse block. Never fails on its own.
void if_defined_helper(hbs::HelperCall& call);

/// `json`: writes parameter 0 as compact JSON in stored key order; fails when it is missing
/// or cannot be written (text that is not UTF-8).
void json_helper(hbs::HelperCall& call);

/// `toml`: writes the object in parameter 0 as a TOML document ending with a line break;
/// fails when it is missing, not an object, or holds a value TOML cannot represent.
void toml_helper(hbs::HelperCall& call);

/// `toml-inline`: writes "{ " + the trimmed TOML document of parameter 0 + " }"; fails as
/// `toml` does.
void toml_inline_helper(hbs::HelperCall& call);

/// `yaml`: writes parameter 0 as YAML text; fails when it is missing or cannot be written.
void yaml_helper(hbs::HelperCall& call);

/// `snake-case`: writes `snake_case` of the string in parameter 0; fails when it is missing
/// or not a string.
void snake_case_helper(hbs::HelperCall& call);

/// Registers the seven helpers on `engine` under their names, in this order: `ifEq`,
/// `ifDefined`, `json`, `toml`, `toml-inline`, `yaml`, `snake-case`. Never fails.
void register_helpers(hbs::Engine& engine);

}  // namespace fennowick::templates::helpers
