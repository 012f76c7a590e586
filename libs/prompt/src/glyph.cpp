/*
 * Maps each Glyph to its Unicode and fallback texts in one switch, and glyph returns the member
 * for the requested charset. Some fallbacks are wider than their Unicode forms, such as "[x]" for
 * the checkbox and "..." for the ellipsis.
 */
#include "prompt/glyph.hpp"

namespace prompt {
namespace {

struct Pair {
  std::string_view unicode;
  std::string_view fallback;
};

Pair pair(Glyph which) {
  switch (which) {
    case Glyph::remark:
      return {"├", "+"};
    case Glyph::info:
      // Unlike every other fallback, info's is the non-ASCII "•".
      return {"●", "•"};
    case Glyph::success:
      return {"◆", "*"};
    case Glyph::warning:
      return {"▲", "!"};
    case Glyph::error:
      return {"■", "x"};
    case Glyph::bar:
      return {"│", "|"};
    case Glyph::bar_start:
      return {"┌", "T"};
    case Glyph::bar_end:
      return {"└", "L"};
    case Glyph::step_active:
      return {"◆", "*"};
    case Glyph::step_submit:
      return {"◇", "o"};
    case Glyph::step_cancel:
      return {"■", "x"};
    case Glyph::radio_active:
      return {"●", ">"};
    case Glyph::radio_inactive:
      return {"○", " "};
    case Glyph::checkbox_selected:
      return {"◼", "[x]"};
    case Glyph::checkbox_unselected:
      return {"◻", "[ ]"};
    case Glyph::pointer:
      return {"›", ">"};
    case Glyph::box_horizontal:
      return {"─", "-"};
    case Glyph::box_top_right:
      return {"╮", "+"};
    case Glyph::box_bottom_right:
      return {"╯", "+"};
    case Glyph::box_bottom_left:
      return {"├", "+"};
    case Glyph::ellipsis:
      return {"…", "..."};
  }
  // Reached only for a value outside the enumerators, for example one made by a cast; both sets
  // then give "?".
  return {"?", "?"};
}

}  // namespace

std::string_view glyph(Glyph which, Charset charset) {
  Pair p = pair(which);
  return charset == Charset::unicode ? p.unicode : p.fallback;
}

}  // namespace prompt
