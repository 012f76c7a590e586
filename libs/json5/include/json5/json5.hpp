#pragma once

#include <json5/parse.hpp>
#include <json5/parse_error.hpp>
#include <json5/position.hpp>
#include <json5/scalars.hpp>
#include <json5/to_json.hpp>
#include <json5/value.hpp>
