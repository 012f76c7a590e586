// Compiled provider templates shared by every unit of a deploy: each
// distinct template setting is loaded and compiled once per run, then
// rendered from any number of threads.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include <handlebars/template.hpp>

namespace fennowick::templates::template_store {

/// A thread-safe map from a template setting to its compiled template.
class TemplateStore {
 public:
  /// The compiled template stored under `key`; on a miss, `load` (run outside the lock)
  /// gives it and it is stored. Throws what `load` throws; a failure stores nothing.
  hbs::Template get(std::string_view key, const std::function<hbs::Template()>& load);

 private:
  std::mutex mutex_;
  std::map<std::string, hbs::Template, std::less<>> templates_;
};

}  // namespace fennowick::templates::template_store
