#include <dlfcn.h>

#include "platform/curl_library.hpp"

namespace fennowick::platform::curl_library {
namespace {

std::string loader_message() {
  const char* message = ::dlerror();
  return message != nullptr ? std::string(message) : std::string("unknown loader error");
}

// Looks up `symbol` in `handle` into `function`; false (with the reason in `failure`)
// when it is missing.
template <class Function>
bool resolve(void* handle, const char* symbol, Function& function, std::string& failure) {
  ::dlerror();  // a null result is an error only when dlerror says so
  void* address = ::dlsym(handle, symbol);
  if (address == nullptr) {
    failure = loader_message();
    return false;
  }
  function = reinterpret_cast<Function>(address);
  return true;
}

bool resolve_all(void* handle, Functions& f, std::string& failure) {
  return resolve(handle, "curl_global_init", f.global_init, failure) &&
         resolve(handle, "curl_easy_init", f.easy_init, failure) &&
         resolve(handle, "curl_easy_setopt", f.easy_setopt, failure) &&
         resolve(handle, "curl_easy_perform", f.easy_perform, failure) &&
         resolve(handle, "curl_easy_getinfo", f.easy_getinfo, failure) &&
         resolve(handle, "curl_easy_strerror", f.easy_strerror, failure) &&
         resolve(handle, "curl_easy_cleanup", f.easy_cleanup, failure);
}

}  // namespace

Library load(const char* name) {
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {std::nullopt, loader_message()};
  Functions functions{};
  std::string failure;
  if (!resolve_all(handle, functions, failure)) {
    ::dlclose(handle);
    return {std::nullopt, failure};
  }
  // Never closed: the functions are called until the process ends.
  return {functions, {}};
}

const Library& libcurl() {
  static const Library library = load(LIBCURL_NAME);
  return library;
}

}  // namespace fennowick::platform::curl_library
