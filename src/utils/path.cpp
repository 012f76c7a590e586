/*
 * Holds the process's workspace root and the path helpers around it. WORKSPACE_ROOT is a constinit
 * WorkspaceRoot whose SetOnce cell is filled either by set, from an argument, or by the first get.
 * That first get stores find_workspace_dir's outcome, an error text included, so every later call
 * sees the same result, and the free functions forward to it. Alongside it sit UTF-8 conversions
 * of paths, checks of single file-name components against general and Windows rules, a text-based
 * prefix match, and lies_inside, which resolves links before that match.
 */
#include "utils/path.hpp"

#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/platform.hpp"
#include "utils/text.hpp"

namespace fennowick::utils::path {
namespace {

// The process's root.
constinit WorkspaceRoot WORKSPACE_ROOT;

// Both "/" and the native separator count; on POSIX the two are the same character.
bool is_separator(char c) {
  return c == '/' || c == path::preferred_separator;
}

// Returns the first non-separator index at or after `at`, or the text size.
std::size_t skip_separators(std::string_view text, std::size_t at) {
  while (at < text.size() && is_separator(text[at]))
    ++at;
  return at;
}

// One component of a path's text and where it begins.
struct Component {
  // A view into the text passed to components, valid only while that string lives.
  std::string_view name;
  std::size_t begin;
};

// The components of a path's text as a prefix match counts them: a leading separator is the
// root; empty names and "." are no components, except a "." that begins a relative path.
std::vector<Component> components(std::string_view text) {
  std::vector<Component> out;
  std::size_t at = 0;
  // "/a" and "//a" both yield the root followed by "a".
  if (!text.empty() && is_separator(text[0])) {
    out.push_back({"/", 0});
    at = skip_separators(text, 0);
  }
  const bool relative = out.empty();
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && !is_separator(text[end]))
      ++end;
    const std::string_view name = text.substr(at, end - at);
    // For example "a/./b" gives "a" and "b", while "./a" keeps the leading "." and gives "." and
    // "a".
    if (name != "." || (relative && at == 0)) out.push_back({name, at});
    at = skip_separators(text, end);
  }
  return out;
}

}  // namespace

bool is_dir(const path& p) {
  std::error_code ec;
  // The error_code overload turns a failure into false instead of throwing.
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
  // From /w/x/y this checks /w/x/y/.fennowick, then /w/x/.fennowick, and so on up to the root,
  // whose parent_path is itself.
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

void WorkspaceRoot::set(const path& root) {
  if (!is_dir(root / APPLICATION_DIR_NAME)) {
    throw Error(fmt::format("No `.fennowick` directory found in `{}`", root.string()));
  }
  // This also fails after a get has stored a discovery, even a failed one.
  if (!cell_.set(root)) throw workspace_already_set_error();
}

void WorkspaceRoot::set_from_arg(const std::optional<path>& arg) {
  if (arg) set(workspace_arg_path(*arg));
}

path WorkspaceRoot::get() {
  // find_workspace_dir returns its failure instead of throwing, so the text is stored and thrown
  // again on every call.
  const auto& value = cell_.get_or_init(find_workspace_dir);
  if (const auto* root = std::get_if<path>(&value)) return *root;
  throw workspace_error(std::get<std::string>(value));
}

path WorkspaceRoot::application_dir() {
  return require_dir(get() / APPLICATION_DIR_NAME);
}

Workspace WorkspaceRoot::workspace() {
  path root = get();
  return Workspace{root, application_dir()};
}

path workspace_arg_path(const path& arg) {
  std::error_code ec;
  path cwd = std::filesystem::current_path(ec);
  if (ec) throw_with_cause("failed to get current directory", Error(ec.message()));
  // Joining an absolute argument replaces cwd, so such an argument stays as given.
  return cwd / arg;
}

void set_workspace_dir(const path& root) {
  WORKSPACE_ROOT.set(root);
}

void set_workspace_dir_from_arg(const std::optional<path>& arg) {
  WORKSPACE_ROOT.set_from_arg(arg);
}

path workspace_dir() {
  return WORKSPACE_ROOT.get();
}

path application_dir() {
  return WORKSPACE_ROOT.application_dir();
}

Workspace current_workspace() {
  return WORKSPACE_ROOT.workspace();
}

path skills_dir(const path& application_dir) {
  return require_dir(application_dir / SKILLS_DIR_NAME);
}

path commands_dir(const path& application_dir) {
  return require_dir(application_dir / COMMANDS_DIR_NAME);
}

std::string utf8(const path& p) {
  // The char8_t forms convert on Windows and copy the bytes on POSIX.
  const std::u8string text = p.u8string();
  return {text.begin(), text.end()};
}

std::string generic_utf8(const path& p) {
  const std::u8string text = p.generic_u8string();
  return {text.begin(), text.end()};
}

path from_utf8(std::string_view text) {
  // Viewing the bytes as char8_t makes the path read them as UTF-8 and not in the narrow encoding.
  return path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::optional<std::string_view> component_problem(std::string_view name) {
  if (name.empty()) return "it is empty";
  if (name == ".") return "it is \".\"";
  if (name == "..") return "it is \"..\"";
  if (name.find('/') != std::string_view::npos) return "it holds \"/\"";
  if (name.find('\\') != std::string_view::npos) return "it holds \"\\\"";
  if (name.find('\0') != std::string_view::npos) return "it holds NUL";
  if (text::has_control(name)) return "it holds a control character";
  // The size is in bytes, so 128 two-byte characters (256 bytes) fail.
  if (name.size() > MAX_FILE_NAME) return "it is longer than 255 bytes";
  return std::nullopt;
}

std::optional<std::string_view> windows_name_problem(std::string_view name) {
  if (name.ends_with('.')) return "it ends with a dot";
  if (name.ends_with(' ')) return "it ends with a space";
  // What stands before the first dot, without the blanks Windows drops before one.
  std::string_view stem = name.substr(0, name.find('.'));
  while (stem.ends_with(' '))
    stem.remove_suffix(1);
  const std::string device = text::ascii_lower(std::string(stem));
  // Only the digits 1 to 9 are matched, so "com0" is not reserved here.
  const bool numbered = device.size() == 4 &&
                        (device.starts_with("com") || device.starts_with("lpt")) &&
                        device[3] >= '1' && device[3] <= '9';
  if (numbered || device == "con" || device == "prn" || device == "aux" || device == "nul")
    return "Windows reserves it for a device";
  return std::nullopt;
}

std::optional<std::filesystem::path> overlong_component(const path& p, std::size_t last_limit) {
  for (const path& part : p) {
    // The native size counts UTF-16 units on Windows and bytes on POSIX.
    if (part.native().size() > MAX_FILE_NAME) return part;
  }
  const path last = p.filename();
  // The last component is held to a possibly tighter limit, after the loop has ruled out anything
  // over 255.
  if (last.native().size() > last_limit) return last;
  return std::nullopt;
}

bool is_plain_component(std::string_view name) {
  return !component_problem(name);
}

std::optional<std::string> relative_path(const path& p, const path& base) {
  const std::string whole = utf8(p);
  const std::string base_text = utf8(base);
  const std::string_view text = whole;
  const std::vector<Component> parts = components(text);
  const std::vector<Component> prefix = components(base_text);
  // For p "/a/./b/c" and base "/a/b", the base gives "/", "a", "b", the path adds "c", and the
  // rest is "c"; names compare as exact text.
  if (prefix.size() > parts.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (parts[i].name != prefix[i].name) return std::nullopt;
  }
  // Only the base is read by components: the rest keeps its separators as written.
  const std::string rest(prefix.size() < parts.size() ? text.substr(parts[prefix.size()].begin)
                                                      : std::string_view());
  // The rest is empty when p equals base.
  if (!text::is_valid_utf8(rest)) return std::nullopt;
  return rest;
}

bool lies_inside(const path& p, const path& root) {
  std::error_code ec;
  const path absolute = std::filesystem::absolute(p, ec);
  if (ec) return false;
  // Only the folder's links are resolved, so a link at p itself keeps its own name.
  const path folder = platform::resolve_links(absolute.parent_path(), ec);
  if (ec) return false;
  const path base = platform::resolve_links(root, ec);
  if (ec) return false;
  const path resolved = (folder / absolute.filename()).lexically_normal();
  const std::optional<std::string> rest = relative_path(resolved, base);
  // An empty rest means p is the root itself, which does not count as inside.
  return rest && !rest->empty() && resolved.filename() != "..";
}

}  // namespace fennowick::utils::path
