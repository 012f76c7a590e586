#pragma once

// The whole public interface of the Handlebars engine, with the JSON library its values
// are built with.
#include <handlebars/engine.hpp>
#include <handlebars/error.hpp>
#include <handlebars/helper.hpp>
#include <handlebars/template.hpp>
#include <nlohmann/json.hpp>
