/*
 * Builds ParseError from a fault and position, keeping both, with what() holding them joined.
 */
#include "jsonc/error.hpp"

namespace jsonc {

ParseError::ParseError(std::string fault, json5::Position where)
    : Error(fault + json5::at_position(where)), fault_(std::move(fault)), where_(where) {}

}  // namespace jsonc
