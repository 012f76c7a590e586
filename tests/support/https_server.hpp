// An HTTPS server for a test, with a certificate authority made for the run. Clients trust it
// through SSL_CERT_FILE (see `client_env` and `ClientEnvScope`). On POSIX systems it runs on
// 127.0.0.1 inside the test process; the Windows tests, which have no TLS server library, use
// one that a Linux server program runs beside wine (`server_routes.hpp`).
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
#include "support/server_routes.hpp"

namespace fennowick::test {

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

  /// "https://{host}:{port}/".
  const std::string& base_url() const { return base_url_; }

  /// The address of `path` ("/a/b"): base_url() without its "/" + path.
  std::string url(std::string_view path) const;

  /// The name clients reach the server by: "127.0.0.1", or "localhost" on Windows, where
  /// libcurl with Schannel matches a certificate's DNS names only.
  const std::string& host() const { return host_; }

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

#ifndef _WIN32
  /// Answers paths without a route of their own from the route files in `folder`, and counts
  /// their hits there, for a test in another process.
  void serve_from(RouteFolder folder);
#endif

 private:
  struct Serving;

  std::filesystem::path ca_file_;
  std::string host_;
  int port_ = 0;
  std::string base_url_;
  std::unique_ptr<Serving> serving_;
};

}  // namespace fennowick::test
