#include <cctype>

#include <prompt/terminal.hpp>

namespace prompt::terminal {
namespace {

// Takes `prefix` off the front of `text`; false, leaving `text`, when it is not there.
bool take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Takes one or more characters that `is_part` accepts off the front of `text`.
template <class Predicate>
bool take_run(std::string_view& text, Predicate is_part) {
  std::size_t n = 0;
  while (n < text.size() && is_part(static_cast<unsigned char>(text[n])))
    ++n;
  text.remove_prefix(n);
  return n > 0;
}

}  // namespace

bool is_pty_pipe_name(std::string_view name) {
  if (!take(name, "\\")) return false;
  if (!take(name, "cygwin-") && !take(name, "msys-")) return false;
  if (!take_run(name, [](unsigned char c) { return std::isxdigit(c) != 0; })) return false;
  if (!take(name, "-pty")) return false;
  if (!take_run(name, [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
  if (!take(name, "-from") && !take(name, "-to")) return false;
  return take(name, "-master");
}

}  // namespace prompt::terminal
