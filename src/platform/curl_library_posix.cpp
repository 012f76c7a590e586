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

}  // namespace

Library load(const char* name) {
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {std::nullopt, loader_message()};
  Functions functions{};
  std::string failure;
  const bool found = resolve_all(functions, [&](const char* symbol, auto& function) {
    return resolve(handle, symbol, function, failure);
  });
  if (!found) {
    ::dlclose(handle);
    return {std::nullopt, failure};
  }
  // Never closed: the functions are called until the process ends.
  return {functions, {}};
}

long ssl_options() {
  return 0;
}

bool reads_certificate_folder() {
  return true;
}

const Library& libcurl() {
  static const Library library = load(LIBCURL_NAME);
  return library;
}

}  // namespace fennowick::platform::curl_library
