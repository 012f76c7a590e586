#include "templates/template_store.hpp"

namespace fennowick::templates::template_store {

hbs::Template TemplateStore::get(std::string_view key, const std::function<hbs::Template()>& load) {
  {
    std::lock_guard lock(mutex_);
    if (const auto found = templates_.find(key); found != templates_.end()) return found->second;
  }
  // Loading may read a file or download; two threads may both do it, and the first to
  // store wins, which is harmless for the same setting.
  hbs::Template compiled = load();
  std::lock_guard lock(mutex_);
  return templates_.try_emplace(std::string(key), std::move(compiled)).first->second;
}

}  // namespace fennowick::templates::template_store
