#include "templates/template_store.hpp"

#include "templates/remote.hpp"
#include "utils/hash.hpp"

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

void TemplateStore::check(std::string_view key, std::string_view text) const {
  const auto [first, last] = vouches_.equal_range(key);
  if (first == last) return;
  const std::string actual = utils::hash::sha256_hex(text);
  for (auto it = first; it != last; ++it) {
    const Vouch& vouch = it->second;
    if (actual != vouch.checksum)
      throw remote::checksum_mismatch(vouch.file, vouch.provider, vouch.checksum, actual);
  }
}

}  // namespace fennowick::templates::template_store
