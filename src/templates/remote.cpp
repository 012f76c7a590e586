/*
 * Performs every HTTPS download through the libcurl library, and serves provider files from the
 * template cache or the network. `fetch` checks the address against the policy's base before
 * `http_get` configures one easy handle. That handle allows HTTPS only, limits redirects and caps
 * the body. It watches for stalls through the header and progress callbacks and takes certificate
 * and proxy settings from the environment. `fetch_provider_file` sits above `fetch`: it tries a
 * usable cached copy first, then downloads, verifies the checksum and writes the cache.
 */
#include "templates/remote.hpp"

#include <chrono>
#include <mutex>

#include <fmt/format.h>

#include "platform/curl_library.hpp"
#include "platform/platform.hpp"
#include "templates/cache.hpp"
#include "templates/proxy.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/hash.hpp"
#include "utils/logs.hpp"
#include "utils/text.hpp"

namespace fennowick::templates::remote {
namespace {

constexpr std::string_view LOG_TARGET = "fennowick::templates::remote";

// 10 MiB, counted on the decoded body that `append_body` receives.
constexpr std::size_t MAX_BODY_BYTES = 10 * 1024 * 1024;
constexpr long MAX_REDIRECTS = 10;

void check_policy(std::string_view url, std::string_view base) {
  // Plain HTTP is refused first with its own message, whatever the base.
  if (url.starts_with("http://")) {
    throw Error(fmt::format("Remote template fetch failed: non-HTTPS URL not allowed: {}", url));
  }
  if (url.starts_with(base)) return;
  if (url.starts_with("https://")) {
    throw Error(
        fmt::format("Remote template fetch failed: untrusted domain. Only {} is supported, got: {}",
                    base, url));
  }
  throw Error(fmt::format("Remote template fetch failed: URL must start with {}", base));
}

// Collects the body, refusing to grow past the limit.
struct Body {
  std::string bytes;
  bool too_large = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& body = *static_cast<Body*>(user);
  const std::size_t n = size * count;
  // The check comes before appending, so the stored body never exceeds the limit; the short return
  // ends the transfer with CURLE_WRITE_ERROR, which `http_get` reports through `too_large`.
  if (body.bytes.size() + n > MAX_BODY_BYTES) {
    body.too_large = true;
    return 0;  // makes libcurl abort the transfer
  }
  body.bytes.append(data, n);
  return n;
}

// The time of the last byte received, headers included, for the stall limit.
struct Activity {
  std::chrono::seconds limit;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  // The total of the previous progress call, so a change tells new data from a quiet tick.
  curl_off_t received = 0;
  // Becomes true on the check that ends the transfer, letting `http_get` tell a stall from another
  // abort.
  bool stalled = false;

  void moved() { last = std::chrono::steady_clock::now(); }
};

// Every header line counts as activity, so a slow stream of headers keeps the stall clock from
// running out; returning the full size lets the transfer go on.
std::size_t note_header(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<Activity*>(user)->moved();
  return size * count;
}

// libcurl calls this about once a second even while nothing arrives; a non-zero return ends
// the transfer.
int check_stall(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto& activity = *static_cast<Activity*>(user);
  // Any change in the received total is progress and restarts the wait.
  if (received != activity.received) {
    activity.received = received;
    activity.moved();
    return 0;
  }
  // Example: with a 30 second limit and 31 seconds since the last byte, `stalled` becomes true and
  // libcurl ends with CURLE_ABORTED_BY_CALLBACK.
  activity.stalled = std::chrono::steady_clock::now() - activity.last >= activity.limit;
  return activity.stalled ? 1 : 0;
}

using platform::curl_library::Functions;

// libcurl's functions, loaded on the first download.
const Functions& curl_functions() {
  const platform::curl_library::Library& library = platform::curl_library::libcurl();
  // When libcurl could not be loaded, each download throws with the loader's failure text.
  if (!library.functions) throw Error(fmt::format("unable to load libcurl: {}", library.failure));
  return *library.functions;
}

void init_curl_once(const Functions& curl) {
  static std::once_flag once;
  // `call_once` runs the global start-up once across threads; if it throws, the flag stays unset
  // and the next download tries again.
  std::call_once(once, [&curl] {
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw Error("libcurl failed to start");
  });
}

const std::string& user_agent() {
  static const std::string agent = std::string("fennowick/") + build_config::VERSION;
  return agent;
}

// One easy handle. Options are passed through a variadic function, so each setter takes
// exactly the type libcurl reads for its kind of option.
class Client {
 public:
  // A null handle from `easy_init` is kept and checked through `created()` before any option is
  // set.
  explicit Client(const Functions& curl) : curl_(curl), handle_(curl.easy_init()) {}
  ~Client() {
    if (handle_ != nullptr) curl_.easy_cleanup(handle_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool created() const { return handle_ != nullptr; }
  void set(CURLoption option, long value) { curl_.easy_setopt(handle_, option, value); }
  void set(CURLoption option, const char* value) { curl_.easy_setopt(handle_, option, value); }
  void set(CURLoption option, void* value) { curl_.easy_setopt(handle_, option, value); }
  void set(CURLoption option, curl_write_callback value) {
    curl_.easy_setopt(handle_, option, value);
  }
  void set(CURLoption option, curl_xferinfo_callback value) {
    curl_.easy_setopt(handle_, option, value);
  }
  CURLcode perform() { return curl_.easy_perform(handle_); }

  long response_code() {
    // Stays 0 when no response arrived, which `http_get` treats as a request failure.
    long status = 0;
    curl_.easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  std::string error_text(CURLcode code, const char* detail) const {
    // The error buffer's text is the more specific one when libcurl filled it; otherwise the
    // generic text of the code.
    return detail[0] != '\0' ? std::string(detail) : std::string(curl_.easy_strerror(code));
  }

 private:
  const Functions& curl_;
  CURL* handle_;
};

// Said once per run, however many downloads there are.
void warn_unused_certificate_folder() {
  static std::once_flag once;
  std::call_once(once, [] {
    utils::logs::warning(LOG_TARGET,
                         "SSL_CERT_DIR is set, but this system's TLS cannot read a folder of "
                         "certificates and ignores it: name a file of them in SSL_CERT_FILE");
  });
}

// A custom certificate authority is named the OpenSSL way.
void set_ca_from_environment(Client& client) {
  // Empty variables count as unset, leaving the handle's default certificates.
  if (auto file = platform::env_var("SSL_CERT_FILE"); file && !file->empty()) {
    client.set(CURLOPT_CAINFO, file->c_str());
  }
  if (auto dir = platform::env_var("SSL_CERT_DIR"); dir && !dir->empty()) {
    // Only a TLS backend that reads a certificate folder gets CAPATH; for others the folder is
    // reported and ignored.
    if (platform::curl_library::reads_certificate_folder()) {
      client.set(CURLOPT_CAPATH, dir->c_str());
    } else {
      warn_unused_certificate_folder();
    }
  }
}

// The proxy follows the program's own order of variables; libcurl's
// reading of the environment is switched off by setting both options.
void set_proxy_from_environment(Client& client) {
  const proxy::ProxySettings settings = proxy::from_environment(&platform::env_var);
  // An empty CURLOPT_PROXY means a direct connection.
  client.set(CURLOPT_PROXY, settings.proxy ? settings.proxy->c_str() : "");
  client.set(CURLOPT_NOPROXY, settings.no_proxy.c_str());
}

// Errors libcurl reports once the final response's headers have arrived.
bool is_body_error(CURLcode code) {
  return code == CURLE_WRITE_ERROR || code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR ||
         code == CURLE_BAD_CONTENT_ENCODING;
}

[[noreturn]] void fail_body(std::string_view reason) {
  throw Error(fmt::format("Failed to read remote template response body: {}", reason));
}

[[noreturn]] void fail_status(long status, std::string_view url) {
  throw Error(fmt::format("Remote template fetch failed: {} for {}", status, url));
}

std::string http_get(std::string_view url, std::chrono::seconds stall_limit) {
  const Functions& curl = curl_functions();
  init_curl_once(curl);
  Client client(curl);
  if (!client.created()) {
    throw Error(fmt::format("Remote template fetch failed for {}: cannot create a client", url));
  }
  const std::string address(url);
  // libcurl writes its detail here until `perform` returns; zeroed so that no detail reads as an
  // empty string.
  char detail[CURL_ERROR_SIZE] = {};
  Body body;
  // The clock starts here, so connecting and waiting for the first byte count toward the stall
  // limit too.
  Activity activity{.limit = stall_limit};
  client.set(CURLOPT_URL, address.c_str());
  client.set(CURLOPT_PROTOCOLS_STR, "https");
  // A redirect to plain HTTP would let anyone on the way alter the download.
  client.set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  client.set(CURLOPT_FOLLOWLOCATION, 1L);
  client.set(CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  // libcurl decodes gzip itself, so the size cap and UTF-8 check apply to the decoded body.
  client.set(CURLOPT_ACCEPT_ENCODING, "gzip");
  // A status of 400 or more ends the transfer with an error instead of reading the error page.
  client.set(CURLOPT_FAILONERROR, 1L);
  // NOSIGNAL keeps libcurl from using signals for timeouts, which matters when downloads run on
  // several threads.
  client.set(CURLOPT_NOSIGNAL, 1L);
  client.set(CURLOPT_USERAGENT, user_agent().c_str());
  client.set(CURLOPT_ERRORBUFFER, static_cast<void*>(detail));
  client.set(CURLOPT_WRITEFUNCTION, &append_body);
  client.set(CURLOPT_WRITEDATA, static_cast<void*>(&body));
  // A server that stops sending would otherwise keep the run waiting for good.
  client.set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(CONNECT_TIMEOUT.count()));
  client.set(CURLOPT_HEADERFUNCTION, &note_header);
  client.set(CURLOPT_HEADERDATA, static_cast<void*>(&activity));
  client.set(CURLOPT_XFERINFOFUNCTION, &check_stall);
  client.set(CURLOPT_XFERINFODATA, static_cast<void*>(&activity));
  // Progress callbacks are off by default; without this `check_stall` would never run.
  client.set(CURLOPT_NOPROGRESS, 0L);
  if (const long tls = platform::curl_library::ssl_options(); tls != 0)
    client.set(CURLOPT_SSL_OPTIONS, tls);
  set_ca_from_environment(client);
  set_proxy_from_environment(client);

  const CURLcode code = client.perform();
  const long status = client.response_code();
  // Checked first: a stall also aborts by callback, and only the flag tells it apart.
  if (code == CURLE_ABORTED_BY_CALLBACK && activity.stalled) {
    throw Error(fmt::format("Remote template fetch failed for {}: no data received for {} seconds",
                            url, stall_limit.count()));
  }
  if (code != CURLE_OK) {
    // Status 0 means no response arrived, so even a body-type code is then a request failure with
    // libcurl's text; a refused connection, for example, ends here.
    if (!is_body_error(code) || status == 0) {
      throw Error(fmt::format("Remote template fetch failed for {}: {}", url,
                              client.error_text(code, detail)));
    }
    // A wrong status is reported before the body problem, since the body of a wrong response does
    // not matter.
    if (status != 200) fail_status(status, url);
    if (body.too_large) {
      fail_body(fmt::format("response body is larger than {} bytes", MAX_BODY_BYTES));
    }
    fail_body(client.error_text(code, detail));
  }
  // This is the final response's status after redirects; anything but 200, such as 204, fails even
  // with a complete body.
  if (status != 200) fail_status(status, url);
  if (!utils::text::is_valid_utf8(body.bytes)) fail_body("stream did not contain valid UTF-8");
  return std::move(body.bytes);
}

std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/'))
    text.remove_suffix(1);
  return text;
}

std::string_view without_leading_slashes(std::string_view text) {
  while (text.starts_with('/'))
    text.remove_prefix(1);
  return text;
}

// With a checksum only a matching copy serves; anything else is passed over
// (with a debug record when it cannot be read) and downloaded again.
std::optional<std::string> usable_cached_copy(const std::filesystem::path& cache_dir,
                                              std::string_view provider, std::string_view file,
                                              const std::optional<std::string>& checksum) {
  // Without a checksum the cache's own reader decides what counts as a cached copy.
  if (!checksum) return cache::read_cached(cache_dir, provider, file);
  try {
    std::string text = utils::fs::read_to_string(cache::cache_path(cache_dir, provider, file));
    // A copy whose hash differs falls through to absent with no record.
    if (utils::hash::sha256_hex(text) == *checksum) return text;
  } catch (const std::exception& error) {
    utils::logs::debug(LOG_TARGET, fmt::format("no usable cached copy of {} for provider '{}': {}",
                                               file, provider, error.what()));
  }
  return std::nullopt;
}

}  // namespace

const std::string& RegistryUrl::get() const {
  static const std::string url = std::string(REGISTRY_BASE_URL) + "v1/templates/registry.json";
  return url;
}

const FetchPolicy& registry_policy() {
  static const FetchPolicy policy{std::string(REGISTRY_BASE_URL)};
  return policy;
}

std::string fetch(std::string_view url) {
  return fetch(url, registry_policy());
}

std::string fetch(std::string_view url, const FetchPolicy& policy) {
  // The policy check comes before libcurl is touched, so a refused address never loads it.
  check_policy(url, policy.base_url);
  return http_get(url, policy.stall_limit);
}

std::string provider_file_url(std::string_view path) {
  return provider_file_url(path, registry_policy());
}

std::string provider_file_url(std::string_view path, const FetchPolicy& policy) {
  return fmt::format("{}/{}", without_trailing_slashes(policy.base_url),
                     without_leading_slashes(path));
}

ChecksumMismatch checksum_mismatch(std::string_view file, std::string_view provider,
                                   std::string_view expected, std::string_view actual) {
  return ChecksumMismatch(
      fmt::format("Checksum mismatch for {} (provider '{}'): expected {}, got {}", file, provider,
                  expected, actual));
}

std::string fetch_provider_file(std::string_view provider, std::string_view file,
                                std::string_view url, const std::optional<std::string>& checksum,
                                const std::filesystem::path& cache_dir, Refresh refresh) {
  return fetch_provider_file(provider, file, url, checksum, cache_dir, refresh, registry_policy());
}

std::string fetch_provider_file(std::string_view provider, std::string_view file,
                                std::string_view url, const std::optional<std::string>& checksum,
                                const std::filesystem::path& cache_dir, Refresh refresh,
                                const FetchPolicy& policy) {
  // With Refresh::yes the cache is skipped, and the file is downloaded and rewritten in the cache.
  if (refresh == Refresh::no) {
    if (auto cached = usable_cached_copy(cache_dir, provider, file, checksum)) return *cached;
  }
  std::string text;
  try {
    text = fetch(url, policy);
  } catch (const std::exception& e) {
    // Adds the file and provider to policy and network messages; a checksum failure below is
    // thrown as `ChecksumMismatch` without this wrapping.
    throw Error(fmt::format("Failed to fetch {} for provider '{}': {}", file, provider, e.what()));
  }
  // The hash is checked before writing, so a mismatching download never reaches the cache; without
  // a checksum any body is stored.
  if (checksum) {
    const std::string actual = utils::hash::sha256_hex(text);
    if (actual != *checksum) throw checksum_mismatch(file, provider, *checksum, actual);
  }
  cache::write_cached(cache_dir, provider, file, text);
  return text;
}

}  // namespace fennowick::templates::remote
