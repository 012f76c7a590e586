#pragma once

#include <string_view>

namespace prompt {

/// The symbols the kit draws its lines and frames with.
enum class Glyph {
  remark,
  info,
  success,
  warning,
  error,
  bar,
  bar_start,
  bar_end,
  step_active,
  step_submit,
  step_cancel,
  radio_active,
  radio_inactive,
  checkbox_selected,
  checkbox_unselected,
  pointer,
  box_horizontal,
  box_top_right,
  box_bottom_right,
  box_bottom_left,
  ellipsis,
};

/// Which set of glyphs a terminal can show.
enum class Charset { unicode, fallback };

/// The glyph's text in the given set; the fallbacks are plain ASCII except info's "•".
std::string_view glyph(Glyph which, Charset charset);

/// The glyph's text in the set chosen by `unicode` (true: Unicode, false: the fallback).
inline std::string_view glyph(Glyph which, bool unicode) {
  return glyph(which, unicode ? Charset::unicode : Charset::fallback);
}

}  // namespace prompt
