/*
 * Builds the cache locations and reads and writes cached provider files. A location is the config
 * folder's fixed subpath, then the provider, then the file name. Reading turns a missing file into
 * an absent result, and turns a read failure into an absent result plus a debug message. The short
 * `read_cached` overload forwards to the sink overload with a sink that logs under `LOG_TARGET`.
 * Writing creates the cache root directly and sends the file itself through a gate bounded by that
 * root.
 */
#include "templates/cache.hpp"

#include <fmt/format.h>

#include "utils/fs.hpp"
#include "utils/gate.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"

namespace fennowick::templates::cache {

std::filesystem::path templates_dir(const std::filesystem::path& config_dir) {
  return config_dir / "fennowick" / "cache" / "templates";
}

std::filesystem::path cache_path(const std::filesystem::path& cache_dir, std::string_view provider,
                                 std::string_view file) {
  // Each name is converted from UTF-8 and joined as its own component, so "/c" with "p" and
  // "provider.toml" gives "/c/p/provider.toml".
  return cache_dir / utils::path::from_utf8(provider) / utils::path::from_utf8(file);
}

std::optional<std::string> read_cached(const std::filesystem::path& cache_dir,
                                       std::string_view provider, std::string_view file) {
  return read_cached(cache_dir, provider, file,
                     [](std::string message) { utils::logs::debug(LOG_TARGET, message); });
}

std::optional<std::string> read_cached(const std::filesystem::path& cache_dir,
                                       std::string_view provider, std::string_view file,
                                       const DebugSink& debug) {
  const auto path = cache_path(cache_dir, provider, file);
  // A missing file is the ordinary miss and produces no debug message; only a failed read reaches
  // the sink.
  if (!utils::fs::exists(path)) return std::nullopt;
  try {
    return utils::fs::read_to_string(path);
  } catch (const std::exception& e) {
    // The message carries both the path and the exception text, so the sink can tell which file
    // failed and why.
    debug(fmt::format("template cache: failed to read {}: {}", path.string(), e.what()));
    return std::nullopt;
  }
}

void write_cached(const std::filesystem::path& cache_dir, std::string_view provider,
                  std::string_view file, std::string_view text) {
  // The cache itself is the user's folder, made as any folder of theirs; what is below it is
  // the program's own.
  std::error_code ec;
  // The error-code form reports no error when the folder already exists; a real failure is
  // rethrown as the program's own system error.
  std::filesystem::create_directories(cache_dir, ec);
  if (ec) throw utils::fs::system_error(ec);
  const utils::gate::Gate gate(utils::gate::Bounds{.root = cache_dir});
  gate.write(cache_path(cache_dir, provider, file), text, utils::gate::Origin::own);
}

}  // namespace fennowick::templates::cache
