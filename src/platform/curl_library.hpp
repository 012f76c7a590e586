// libcurl, opened at run time the first time a download needs it, so that runs that fetch
// nothing do not pay for loading it and the many libraries it pulls in. Only the types and
// constants of <curl/curl.h> are used at build time; the functions come from the table.
// On Windows, which has no libcurl of its own, the table holds the linked-in functions.
#pragma once

#include <optional>
#include <string>

#include <curl/curl.h>

namespace fennowick::platform::curl_library {

/// The file name of the shared library, as the system's package installs it.
inline constexpr const char* LIBCURL_NAME = "libcurl.so.4";

/// The libcurl functions the program calls, with the types of their declarations.
struct Functions {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_cleanup) easy_cleanup;
};

/// Looks up every function of `Functions` into `f` through `resolve(symbol, function)`, which
/// gives false when the symbol is missing; false at the first one missing.
template <class Resolve>
bool resolve_all(Functions& f, Resolve resolve) {
  return resolve("curl_global_init", f.global_init) && resolve("curl_easy_init", f.easy_init) &&
         resolve("curl_easy_setopt", f.easy_setopt) &&
         resolve("curl_easy_perform", f.easy_perform) &&
         resolve("curl_easy_getinfo", f.easy_getinfo) &&
         resolve("curl_easy_strerror", f.easy_strerror) &&
         resolve("curl_easy_cleanup", f.easy_cleanup);
}

/// What opening the library gave: every function, or the system loader's reason why not.
struct Library {
  std::optional<Functions> functions;
  std::string failure;  ///< empty when `functions` is present
};

/// Opens the shared library `name` and resolves every function of `Functions` in it. The
/// library stays loaded for the rest of the process once all are found; when the file or a
/// function is missing, the result holds no functions and the loader's message instead.
Library load(const char* name);

/// The `CURLOPT_SSL_OPTIONS` bits the system's TLS needs. On Windows, Schannel's revocation
/// check fails whenever the revocation server cannot be reached (offline, or behind a proxy
/// that inspects TLS): it is made best effort there, as Git for Windows does. None elsewhere.
long ssl_options();

/// Whether the TLS library reads a folder of certificates (`CURLOPT_CAPATH`): OpenSSL does;
/// Schannel does not, and ignores one silently.
bool reads_certificate_folder();

/// `load(LIBCURL_NAME)`, done on the first call only (safe from any thread); every later
/// call returns the same result, failure included.
const Library& libcurl();

}  // namespace fennowick::platform::curl_library
