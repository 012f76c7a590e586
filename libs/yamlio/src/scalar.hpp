#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

// YAML 1.2 core schema resolution of plain scalars, shared by the reader (typing) and the writer
// (deciding which strings need quotes).
namespace yamlio::detail {

enum class PlainKind { null, boolean, integer, floating, string };

/// Returns the core-schema kind of a plain scalar's text.
PlainKind classify_plain(std::string_view text);

/// Returns whether the text matches the core schema's float form (integers included).
bool is_float_text(std::string_view text);

/// Returns the value of a text of the given kind; nullopt for an integer beyond 64 bits.
std::optional<nlohmann::ordered_json> plain_value(std::string_view text, PlainKind kind);

}  // namespace yamlio::detail
