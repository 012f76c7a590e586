// What a test asks of an HTTPS server, kept as files so that a server in another process (the
// Linux one the Windows tests reach under wine) answers as the test's own would: one folder
// per server, with its port, its CA, a file per route and a count of hits per path.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fennowick::test {

/// How the server encodes a body on the wire.
enum class Encoding {
  identity,
  /// gzip with a Content-Encoding header, whatever the request accepts.
  gzip,
};

/// How the body goes out once the headers are sent.
enum class Pace {
  at_once,
  /// One byte at a time, `HttpResponse::pause` before each: a slow network that keeps moving.
  byte_by_byte,
  /// Never: the server stalls after its headers until the client leaves.
  stalled,
};

/// A canned response for one path.
struct HttpResponse {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  Encoding encoding = Encoding::identity;
  /// How long the server waits before it answers, as a slow network would.
  std::chrono::milliseconds delay{0};
  Pace pace = Pace::at_once;
  /// The wait before each byte of a `Pace::byte_by_byte` body.
  std::chrono::milliseconds pause{0};
};

/// One server's folder: routes/ and hits/ hold a file per path, named by its digest.
class RouteFolder {
 public:
  explicit RouteFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }

  /// Forgets every route and hit (a new test's server starts empty).
  void clear() const;

  void write_route(std::string_view path, const HttpResponse& response) const;
  std::optional<HttpResponse> read_route(std::string_view path) const;

  void count_hit(std::string_view path) const;
  std::size_t hits(std::string_view path) const;
  std::size_t requests() const;

  /// The port the server listens on, written once it does.
  void write_port(int port) const;
  std::optional<int> read_port() const;

  /// The most requests answered at once, raised as it grows.
  void write_most_at_once(std::size_t most) const;
  std::size_t read_most_at_once() const;

 private:
  std::filesystem::path dir_;
};

/// The folder of the servers and proxies run for this process by another one (the server
/// program scripts/windows/test.sh starts beside wine), from FENNOWICK_TEST_HTTPS_DIR; throws
/// when it is unset.
std::filesystem::path external_servers_dir();

}  // namespace fennowick::test
