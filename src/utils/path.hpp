// The workspace root and the directories derived from it.
//
// The root is fixed once per process: from a command's path argument, or by
// the first use, which walks up from the current directory to the nearest
// directory holding `.fennowick` and keeps the outcome for the whole run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "utils/error.hpp"

namespace fennowick::utils::path {

using std::filesystem::path;

/// Name of the application directory inside the workspace root.
inline constexpr const char* APPLICATION_DIR_NAME = ".fennowick";

/// Stores `root` as the workspace root. Throws when root holds no
/// `.fennowick` directory, or when the root was already set or discovered.
void set_workspace_dir(const path& root);

/// Sets the root from a command-line argument made absolute against the
/// current directory; an absent argument does nothing.
void set_workspace_dir_from_arg(const std::optional<path>& arg);

/// The workspace root, discovering it on first use; throws the stored
/// discovery error on every call after a failed discovery.
path workspace_dir();

/// The root joined with `.fennowick`; throws when it is not a directory.
path application_dir();

/// The application directory joined with `skills`, required to be a directory.
path skills_dir();

/// The application directory joined with `commands`, required to be a directory.
path commands_dir();

/// `p` itself when it is a directory; otherwise throws
/// "{path} is not a directory or needs permission".
path require_dir(const path& p);

/// Whether `p` is a directory after following links; errors count as no.
bool is_dir(const path& p);

/// `p` with the leading components of `base` removed, as UTF-8 text;
/// absent when `p` is not under `base` or the rest is not valid UTF-8.
std::optional<std::string> relative_path(const path& p, const path& base);

/// Why `name` is not one plain path component ("it is empty", "it is \"..\"", "it holds
/// \"/\"", ...), or absent when it is one: not empty, not "." or "..", and without "/", "\\",
/// NUL or any other control character. Joining a plain component to a directory stays inside
/// that directory and gives a name that fits on one line (of a listing or a `.gitignore`).
std::optional<std::string_view> component_problem(std::string_view name);

/// Whether `name` is one plain path component (`component_problem` finds nothing).
bool is_plain_component(std::string_view name);

/// The discovery: the nearest ancestor of the current directory holding
/// `.fennowick`, or the text of the error that ended the walk.
std::variant<path, std::string> find_workspace_dir();

/// An error whose message is a stored discovery failure.
Error workspace_error(const std::string& text);

/// "workspace directory already set".
Error workspace_already_set_error();

}  // namespace fennowick::utils::path
