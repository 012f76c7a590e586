// Compiled provider templates shared by every unit of a deploy: each
// distinct template setting is loaded and compiled once per run, then
// rendered from any number of threads. The registry's checksums of the
// templates it publishes travel with them, so that no unit renders a
// template that fails its checksum, wherever its text was loaded from.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <handlebars/template.hpp>

namespace fennowick::templates::template_store {

/// The registry's checksum of one provider file, and the file it names.
struct Vouch {
  std::string provider;
  std::string file;
  std::string checksum;

  friend bool operator==(const Vouch&, const Vouch&) = default;
};

/// Template settings (an address or a path) by what the registry vouches for their text.
using Vouches = std::multimap<std::string, Vouch, std::less<>>;

/// A thread-safe map from a template setting to its compiled template.
class TemplateStore {
 public:
  TemplateStore() = default;
  /// A store whose settings in `vouches` must pass their checksums.
  explicit TemplateStore(Vouches vouches) : vouches_(std::move(vouches)) {}

  /// The compiled template stored under `key`; on a miss, `load` (run outside the lock)
  /// gives it and it is stored. Throws what `load` throws; a failure stores nothing.
  hbs::Template get(std::string_view key, const std::function<hbs::Template()>& load);

  /// Throws `remote::ChecksumMismatch` when the registry vouches for `key` with a checksum
  /// that `text` does not have. Safe from any thread.
  void check(std::string_view key, std::string_view text) const;

 private:
  const Vouches vouches_;
  std::mutex mutex_;
  std::map<std::string, hbs::Template, std::less<>> templates_;
};

}  // namespace fennowick::templates::template_store
