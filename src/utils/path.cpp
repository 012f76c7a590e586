#include "utils/path.hpp"

#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "utils/set_once.hpp"
#include "utils/text.hpp"

namespace fennowick::utils::path {
namespace {

// The process-wide set-once cell: empty, a root, or a discovery error.
constinit SetOnce<std::variant<path, std::string>> WORKSPACE_DIR;

bool is_separator(char c) {
  return c == '/' || c == path::preferred_separator;
}

std::size_t skip_separators(std::string_view text, std::size_t at) {
  while (at < text.size() && is_separator(text[at]))
    ++at;
  return at;
}

// Matches the component `part` of a base at `at` in `text` and moves `at` past
// it and the separators after it. Only the base is read by components: the
// rest of `text` keeps its separators as written.
bool take_component(std::string_view text, std::size_t& at, const path& part) {
  const std::string_view name = part.native();
  if (part == part.root_directory()) {
    if (at >= text.size() || !is_separator(text[at])) return false;
    at = skip_separators(text, at);
    return true;
  }
  std::size_t end = at;
  while (end < text.size() && !is_separator(text[end]))
    ++end;
  if (text.substr(at, end - at) != name) return false;
  at = skip_separators(text, end);
  return true;
}

}  // namespace

bool is_dir(const path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

path require_dir(const path& p) {
  if (is_dir(p)) return p;
  throw Error(fmt::format("{} is not a directory or needs permission", p.string()));
}

std::variant<path, std::string> find_workspace_dir() {
  std::error_code ec;
  path dir = std::filesystem::current_path(ec);
  if (ec) return fmt::format("failed to get current directory: {}", ec.message());
  while (true) {
    if (is_dir(dir / APPLICATION_DIR_NAME)) return dir;
    path parent = dir.parent_path();
    if (parent.empty() || parent == dir) break;
    dir = std::move(parent);
  }
  return std::string("No `.fennowick` directory found in any parent directory");
}

Error workspace_error(const std::string& text) {
  return Error(text);
}

Error workspace_already_set_error() {
  return Error("workspace directory already set");
}

void set_workspace_dir(const path& root) {
  if (!is_dir(root / APPLICATION_DIR_NAME)) {
    throw Error(fmt::format("No `.fennowick` directory found in `{}`", root.string()));
  }
  if (!WORKSPACE_DIR.set(root)) throw workspace_already_set_error();
}

void set_workspace_dir_from_arg(const std::optional<path>& arg) {
  if (!arg) return;
  std::error_code ec;
  path cwd = std::filesystem::current_path(ec);
  if (ec) throw_with_cause("failed to get current directory", Error(ec.message()));
  set_workspace_dir(cwd / *arg);
}

path workspace_dir() {
  const auto& value = WORKSPACE_DIR.get_or_init(find_workspace_dir);
  if (const auto* root = std::get_if<path>(&value)) return *root;
  throw workspace_error(std::get<std::string>(value));
}

path application_dir() {
  return require_dir(workspace_dir() / APPLICATION_DIR_NAME);
}

path skills_dir() {
  return require_dir(application_dir() / "skills");
}

path commands_dir() {
  return require_dir(application_dir() / "commands");
}

std::optional<std::string> relative_path(const path& p, const path& base) {
  const std::string_view text = p.native();
  std::size_t at = 0;
  for (const path& part : base) {
    // A base ending in a separator yields a last, empty component.
    if (part.empty()) continue;
    if (!take_component(text, at, part)) return std::nullopt;
  }
  const std::string rest(text.substr(at));
  if (!text::is_valid_utf8(rest)) return std::nullopt;
  return rest;
}

}  // namespace fennowick::utils::path
