// The program's JSON value type, named without the JSON library's body:
// headers that only pass values by reference include this, and the files
// that build or read values include <nlohmann/json.hpp> themselves.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace fennowick {

/// A JSON value that keeps its keys in insertion order.
using Json = nlohmann::ordered_json;

}  // namespace fennowick
