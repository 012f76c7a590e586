#include "cli/deploy/job.hpp"

#include <mutex>

#include "templates/variables.hpp"
#include "utils/json.hpp"

namespace fennowick::cli::deploy::job {

std::optional<CacheEntry> cached_entry(const DeployContext& ctx, std::string_view provider,
                                       std::string_view kind, std::string_view key) {
  if (ctx.no_cache) return std::nullopt;
  std::lock_guard lock(ctx.cache->mutex);
  const CacheEntry* entry = core::config::cache::get_entry(ctx.cache->cache, provider, kind, key);
  return entry ? std::optional<CacheEntry>(*entry) : std::nullopt;
}

ProviderContext provider_context(const DeployContext& ctx,
                                 const core::config::FeatureSettings& settings) {
  std::optional<Json> provider_variables;
  if (settings.variables) {
    provider_variables = Json::object();
    for (const auto& [key, value] : *settings.variables)
      (*provider_variables)[key] = value;
  }
  Json var = templates::variables::var_context(
      utils::json::merge_optional(ctx.variables, provider_variables));
  Json full = renderer::full_context(ctx.templater, var);
  return {std::move(var), std::move(full)};
}

}  // namespace fennowick::cli::deploy::job
