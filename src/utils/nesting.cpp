/*
 * Checks at compile time that every format library shares the program's one nesting limit. It also
 * turns the TOML library's too-deep fault into the program's Error, with the fault's line and
 * column.
 */
#include "utils/nesting.hpp"

#include <string>

#include <fmt/format.h>
#include <json5/parse.hpp>
#include <jsonc/document.hpp>
#include <tomledit/document.hpp>
#include <yamlio/limits.hpp>

#include "utils/error.hpp"

namespace fennowick::utils::nesting {

static_assert(json5::max_depth == max_depth && jsonc::max_depth == max_depth &&
                  tomledit::max_depth == max_depth && yamlio::max_depth == max_depth,
              "every reader and writer holds the same nesting limit");

void check_toml(std::string_view text) {
  const std::string too_deep = fmt::format("nesting deeper than {} levels", max_depth);
  try {
    tomledit::Document::parse(text);
  } catch (const tomledit::ParseError& e) {
    // Only a fault whose text matches this exactly is rethrown; any other ParseError is swallowed
    // here and left to the reader.
    if (e.fault() == too_deep) {
      throw Error(fmt::format("{} at line {} column {}", too_deep, e.line(), e.column()));
    }
  }
}

}  // namespace fennowick::utils::nesting
