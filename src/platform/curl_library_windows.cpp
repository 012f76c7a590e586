#include <windows.h>

#include "platform/curl_library.hpp"
#include "platform/wide.hpp"

namespace fennowick::platform::curl_library {
namespace {

// Looks up `symbol` in `module` into `function`; false (with the reason in `failure`) when it
// is missing.
template <class Function>
bool resolve(HMODULE module, const char* symbol, Function& function, std::string& failure) {
  const FARPROC address = ::GetProcAddress(module, symbol);
  if (address == nullptr) {
    failure = std::string(symbol) + ": " + wide::last_error().message();
    return false;
  }
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  return true;
}

}  // namespace

Library load(const char* name) {
  const HMODULE module = ::LoadLibraryW(wide::from_utf8(name).c_str());
  if (module == nullptr) return {std::nullopt, wide::last_error().message()};
  Functions f{};
  std::string failure;
  const bool found = resolve_all(f, [&](const char* symbol, auto& function) {
    return resolve(module, symbol, function, failure);
  });
  if (!found) {
    ::FreeLibrary(module);
    return {std::nullopt, failure};
  }
  return {f, {}};
}

long ssl_options() {
  return CURLSSLOPT_REVOKE_BEST_EFFORT;
}

bool reads_certificate_folder() {
  return false;
}

const Library& libcurl() {
  // Windows ships no libcurl: the program carries its own, linked in.
  static const Library library{
      Functions{&curl_global_init, &curl_easy_init, &curl_easy_setopt, &curl_easy_perform,
                &curl_easy_getinfo, &curl_easy_strerror, &curl_easy_cleanup},
      {}};
  return library;
}

}  // namespace fennowick::platform::curl_library
