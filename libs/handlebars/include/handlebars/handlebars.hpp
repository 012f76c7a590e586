#pragma once

// The whole public interface of the Handlebars engine.
#include <handlebars/engine.hpp>
#include <handlebars/error.hpp>
#include <handlebars/helper.hpp>
#include <handlebars/template.hpp>
