/*
 * Keeps the CI flag in an atomic and combines it with the prompt kit's terminal tests to decide
 * whether to prompt and whether to draw views. Every answer is recomputed on each call, so a flag
 * set after start-up is seen by later calls.
 */
#include "utils/term.hpp"

#include <atomic>
#include <string>

#include <prompt/terminal.hpp>

#include "platform/platform.hpp"
#include "utils/text.hpp"

namespace fennowick::utils::term {
namespace {

// The process-wide CI flag.
std::atomic<bool> CI_MODE{false};

}  // namespace

void set_ci_mode(bool on) {
  // The release store pairs with the acquire load in ci_mode, so a thread that sees the flag also
  // sees what was written before it was set.
  CI_MODE.store(on, std::memory_order_release);
}

bool ci_mode() {
  return CI_MODE.load(std::memory_order_acquire);
}

// An absent value leaves CI off, and the whole value is compared, so " 1" and "on" do not count.
bool ci_value_enables(std::optional<std::string_view> value) {
  if (!value) return false;
  const std::string lowered = text::ascii_lower(std::string(*value));
  return lowered == "1" || lowered == "yes" || lowered == "true";
}

bool is_interactive() {
  return !ci_mode() && prompt::terminal::stdin_is_terminal() &&
         prompt::terminal::stderr_is_terminal();
}

std::size_t output_columns() {
  constexpr std::size_t DEFAULT_COLUMNS = 80;
  if (!prompt::terminal::stdout_is_terminal()) return DEFAULT_COLUMNS;
  return platform::terminal_columns().value_or(DEFAULT_COLUMNS);
}

bool views_at_terminal() {
  return is_interactive() && prompt::terminal::stdout_is_terminal();
}

}  // namespace fennowick::utils::term
