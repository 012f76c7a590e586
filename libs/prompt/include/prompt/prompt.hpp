#pragma once

// The whole kit: styling, log lines, frames and the interactive prompts.

#include <prompt/confirm.hpp>
#include <prompt/error.hpp>
#include <prompt/frame.hpp>
#include <prompt/glyph.hpp>
#include <prompt/input.hpp>
#include <prompt/item.hpp>
#include <prompt/log.hpp>
#include <prompt/multiselect.hpp>
#include <prompt/select.hpp>
#include <prompt/spinner.hpp>
#include <prompt/style.hpp>
#include <prompt/text.hpp>
