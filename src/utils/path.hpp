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
#include "utils/set_once.hpp"

namespace fennowick::utils::path {

using std::filesystem::path;

/// Name of the application directory inside the workspace root.
inline constexpr const char* APPLICATION_DIR_NAME = ".fennowick";

// The entries of the application directory.
/// The folder of the skills, one folder per skill.
inline constexpr const char* SKILLS_DIR_NAME = "skills";
/// The folder of the commands, one Markdown file per command.
inline constexpr const char* COMMANDS_DIR_NAME = "commands";
/// The shared configuration.
inline constexpr const char* CONFIG_FILE_NAME = "config.toml";
/// The configuration of this checkout only, laid over the shared one.
inline constexpr const char* LOCAL_CONFIG_FILE_NAME = "local.config.toml";
/// The ignore patterns given to the agent tools.
inline constexpr const char* AGENT_IGNORE_FILE_NAME = ".agentignore";
/// The MCP server configuration.
inline constexpr const char* MCP_FILE_NAME = "mcp.jsonc";
/// The deploy cache.
inline constexpr const char* CACHE_FILE_NAME = "cache.toml";
/// The journal of deploy-cache changes not yet folded into the cache.
inline constexpr const char* CACHE_JOURNAL_FILE_NAME = "cache.journal";
/// The lock that keeps two commands from changing the workspace at once.
inline constexpr const char* WORKSPACE_LOCK_FILE_NAME = "workspace.lock";
/// The environment values the templates read when no `--env` file is given.
inline constexpr const char* ENV_FILE_NAME = ".env";

/// The workspace a command works on, passed down from its runner.
struct Workspace {
  path root;
  /// `root` joined with `.fennowick`.
  path application_dir;
};

/// A workspace root fixed once: by `set`, or by the first `get`, which keeps what the walk up
/// from the current directory found, a failure included. Safe from any thread. The process
/// has one, behind the functions below it.
class WorkspaceRoot {
 public:
  constexpr WorkspaceRoot() = default;

  /// Stores `root`. Throws when root holds no `.fennowick` directory, or "workspace directory
  /// already set" when the root was already set or discovered.
  void set(const path& root);

  /// `set` with a command-line argument made absolute against the current directory; an
  /// absent argument does nothing.
  void set_from_arg(const std::optional<path>& arg);

  /// The root, discovering it on first use; throws the stored discovery error on every call
  /// after a failed discovery.
  path get();

  /// The root joined with `.fennowick`; throws as `get` does, or when it is not a directory.
  path application_dir();

  /// `get()` and `application_dir()`, failing as they do.
  Workspace workspace();

 private:
  SetOnce<std::variant<path, std::string>> cell_;
};

/// A command-line workspace argument made absolute against the current directory (an absolute
/// argument stays as given). Throws "failed to get current directory" over the system error.
path workspace_arg_path(const path& arg);

/// `WorkspaceRoot::set` on the process's root.
void set_workspace_dir(const path& root);

/// `WorkspaceRoot::set_from_arg` on the process's root.
void set_workspace_dir_from_arg(const std::optional<path>& arg);

/// `WorkspaceRoot::get` on the process's root.
path workspace_dir();

/// `WorkspaceRoot::application_dir` on the process's root.
path application_dir();

/// The process-wide workspace: `workspace_dir()` and `application_dir()`, failing as they do.
/// Only command runners call it.
Workspace current_workspace();

/// `application_dir` joined with `skills`, required to be a directory.
path skills_dir(const path& application_dir);

/// `application_dir` joined with `commands`, required to be a directory.
path commands_dir(const path& application_dir);

/// `p` itself when it is a directory; otherwise throws
/// "{path} is not a directory or needs permission".
path require_dir(const path& p);

/// Whether `p` is a directory after following links; errors count as no.
bool is_dir(const path& p);

/// `p` with the leading components of `base` removed, as UTF-8 text;
/// absent when `p` is not under `base` or the rest is not valid UTF-8.
std::optional<std::string> relative_path(const path& p, const path& base);

/// The text of `p` as UTF-8 (on Windows converted from the system's UTF-16).
std::string utf8(const path& p);

/// The text of `p` as UTF-8 with "/" as its separator (Windows takes it as well as "\").
std::string generic_utf8(const path& p);

/// The path whose text is the UTF-8 `text`. Where a path is built from program text, this is
/// the constructor to use: on Windows a path built from a narrow string reads its bytes in the
/// ANSI code page. Throws std::system_error on Windows when `text` is not valid UTF-8.
path from_utf8(std::string_view text);

/// Whether the file `p` lies below the directory `root` once both are made absolute and the
/// links of `p`'s folders and of `root` are followed (a link at `p` itself is not: removing
/// `p` removes the link). Errors count as no.
bool lies_inside(const path& p, const path& root);

/// The longest file name the file systems hold: 255 bytes (on Windows, UTF-16 code units).
inline constexpr std::size_t MAX_FILE_NAME = 255;

/// Why `name` is not one plain path component ("it is empty", "it is \"..\"", "it holds
/// \"/\"", ...), or absent when it is one: not empty, not "." or "..", without "/", "\\",
/// NUL or any other control character, and at most `MAX_FILE_NAME` bytes. Joining a plain
/// component to a directory stays inside that directory, gives a name a file system can hold
/// and that fits on one line (of a listing or a `.gitignore`).
std::optional<std::string_view> component_problem(std::string_view name);

/// Why Windows cannot hold the file name `name` ("Windows reserves it for a device", "it ends
/// with a dot", "it ends with a space"), or absent when it can. The device names (CON, PRN, AUX,
/// NUL, COM1 to COM9, LPT1 to LPT9) are reserved in any letter case and with any extension.
std::optional<std::string_view> windows_name_problem(std::string_view name);

/// The first component of `p` longer than `MAX_FILE_NAME`, or its last one when that is
/// longer than `last_limit`; absent when every one fits.
std::optional<std::filesystem::path> overlong_component(const path& p,
                                                        std::size_t last_limit = MAX_FILE_NAME);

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
