// Operating-system services the program needs beyond the standard library.
// One implementation per platform (platform_posix.cpp here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace fennowick::platform {

/// Whether standard input is a terminal.
bool stdin_is_terminal();

/// Whether standard error is a terminal.
bool stderr_is_terminal();

/// Makes a write to a pipe whose reader has gone fail with EPIPE instead of ending the process
/// with a signal, so the program can end such a run in its own way.
void report_broken_pipes_as_errors();

/// The value of an environment variable, absent when it is not set.
std::optional<std::string> env_var(std::string_view name);

/// The user's per-user configuration folder ($XDG_CONFIG_HOME when it is
/// absolute, else $HOME/.config); absent when neither can be found.
std::optional<std::filesystem::path> user_config_dir();

/// Columns of the terminal window, read from the controlling terminal itself (/dev/tty) so
/// that redirected output does not matter; absent when there is none or it cannot be queried.
std::optional<std::size_t> terminal_columns();

/// Whether `create_new_file` flushes the file's bytes to the disk before it returns.
enum class FlushFile { yes, no };

/// Creates the file `p`, which must not exist yet (permission bits from the process's mask),
/// writes all of `bytes` and, unless told not to, flushes them to the disk. Returns the system
/// error of the first step that fails (a partly written file is left for the caller to
/// remove), else no error.
std::error_code create_new_file(const std::filesystem::path& p, std::string_view bytes,
                                FlushFile flush = FlushFile::yes);

/// The whole content of the file `p` (links followed) into `bytes`. Returns the system error
/// of the step that fails, "Is a directory" for a directory, else no error.
std::error_code read_file(const std::filesystem::path& p, std::string& bytes);

/// The identity of the file system that holds `p` (which must exist); the system error when
/// it cannot be read.
std::uint64_t file_system_id(const std::filesystem::path& p, std::error_code& error);

/// Flushes the content of the file `p` to the disk. Returns the system error, else no error.
std::error_code flush_file(const std::filesystem::path& p);

/// Flushes everything written to the file system that holds `p` (which must exist) to the
/// disk. Returns the system error, else no error.
std::error_code flush_file_system(const std::filesystem::path& p);

/// Deletes the directory entry `p` when it is not a directory: a symbolic link itself, never
/// what it points to. Returns the system error, else no error.
std::error_code unlink_file(const std::filesystem::path& p);

/// Deletes `p` when it is an empty directory. Returns the system error, else no error.
std::error_code remove_empty_dir(const std::filesystem::path& p);

}  // namespace fennowick::platform
