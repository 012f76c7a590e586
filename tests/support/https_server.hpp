// An HTTPS server on 127.0.0.1 inside the test process, with a certificate
// authority made for the run. Clients trust it through SSL_CERT_FILE (see
// `client_env` and `ClientEnvScope`).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/env.hpp"
#include "support/temp_dir.hpp"

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}  // namespace httplib

namespace fennowick::test {

/// How the server encodes a body on the wire.
enum class Encoding {
  identity,
  /// gzip with a Content-Encoding header, whatever the request accepts.
  gzip,
};

/// A canned response for one path.
struct HttpResponse {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  Encoding encoding = Encoding::identity;
  /// How long the server waits before it answers, as a slow network would.
  std::chrono::milliseconds delay{0};
};

class HttpsServer {
 public:
  /// Generates the certificates and starts serving on `threads` threads (0: the library's
  /// default, at least 8), which is how many requests it answers at once; throws when it
  /// cannot.
  explicit HttpsServer(std::size_t threads = 0);
  /// Stops the server and removes its files.
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  /// "https://127.0.0.1:{port}/".
  const std::string& base_url() const { return base_url_; }

  /// The address of `path` ("/a/b"): base_url() without its "/" + path.
  std::string url(std::string_view path) const;

  /// The port the server listens on.
  int port() const { return port_; }

  /// PEM file of the run's certificate authority.
  const std::filesystem::path& ca_file() const { return ca_file_; }

  /// What a client needs to trust this server and reach it directly:
  /// SSL_CERT_FILE set, SSL_CERT_DIR removed, 127.0.0.1 and localhost kept
  /// off any proxy.
  EnvChanges client_env() const;

  /// Answers GET `path` with `response` from now on (replacing any earlier one).
  void serve(std::string path, HttpResponse response);

  /// Answers GET `path` with `status` and `body`.
  void serve(std::string path, std::string body, int status = 200);

  /// Answers GET `path` with status 200 and `body`, gzip-encoded on the wire.
  void serve_gzip(std::string path, std::string body);

  /// Answers GET `from` with a redirect (status `status`) to `location`.
  void redirect(std::string from, std::string location, int status = 302);

  /// How many GET requests reached `path`.
  std::size_t hits(std::string_view path) const;

  /// How many GET requests reached the server, whatever their path.
  std::size_t requests() const;

  /// The most requests the server was answering at one time.
  std::size_t most_at_once() const;

 private:
  void handle(const httplib::Request& request, httplib::Response& response);

  TempDir dir_;
  std::filesystem::path ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::string base_url_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::map<std::string, HttpResponse, std::less<>> routes_;
  std::map<std::string, std::size_t, std::less<>> hits_;
  std::size_t answering_ = 0;
  std::size_t most_at_once_ = 0;
};

}  // namespace fennowick::test
