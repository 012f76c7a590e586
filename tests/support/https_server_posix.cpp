#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "support/https_server.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Turns a failed OpenSSL or setup step into an exception naming that step.
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key make_key() {
  // A P-256 elliptic-curve key, freed through EVP_PKEY_free when the pointer goes.
  Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  require(key != nullptr, "key generation failed");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject in the context let values such as "hash" and "keyid:always" compute key
  // identifiers from the right certificates.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(extension != nullptr, "bad extension");
  // The certificate takes its own copy, so the extension is freed right after.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// The common name and serial number of a certificate to make.
struct Subject {
  const char* common_name;
  long serial;
};

// A certificate for `key`, signed by `issuer` (itself when absent).
Certificate make_certificate(const Subject& subject, EVP_PKEY* key, X509* issuer,
                             EVP_PKEY* issuer_key,
                             const std::vector<std::pair<int, const char*>>& extensions) {
  Certificate cert(X509_new(), &X509_free);
  require(cert != nullptr, "allocation failed");
  X509* x = cert.get();
  // Version value 2 means X.509 v3, which is required for extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), subject.serial);
  // Valid from an hour back to a week ahead, so a small clock difference does not reject it.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 7 * 24 * 3600);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(subject.common_name), -1, -1,
                             0);
  // A null issuer makes the certificate self-signed: it names itself as issuer and signs with its
  // own key.
  X509* signer = issuer != nullptr ? issuer : x;
  X509_set_issuer_name(x, X509_get_subject_name(signer));
  for (const auto& [nid, value] : extensions)
    add_extension(x, signer, nid, value);
  // X509_sign returns the signature's size, so only a positive value counts as success.
  require(X509_sign(x, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0,
          "signing failed");
  return cert;
}

void write_pem(const std::filesystem::path& file, X509* cert) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  require(out != nullptr, "cannot write the CA file");
  // The file is closed even when writing failed, and either failure throws.
  const bool ok = PEM_write_X509(out, cert) == 1;
  require(std::fclose(out) == 0 && ok, "cannot write the CA file");
}

std::string gzip(const std::string& text) {
  // httplib's own gzip compressor; the true argument marks this as the last chunk, so the stream
  // is finished in one call.
  httplib::detail::gzip_compressor compressor;
  std::string out;
  const bool ok = compressor.compress(text.data(), text.size(), true,
                                      [&out](const char* data, std::size_t size) {
                                        out.append(data, size);
                                        return true;
                                      });
  if (!ok) throw std::runtime_error("gzip compression failed");
  return out;
}

// The library listens with a backlog of 5: clients that connect all at once would lose their
// connection attempts and try again only a second later. Listening again on the socket
// widens it; the socket is found by its port, as the library does not hand it out.
void widen_backlog(int port) {
  // Scans every descriptor of this process, since any listening socket may be the server's; entry
  // names are descriptor numbers.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    int listening = 0;
    socklen_t size = sizeof listening;
    // getsockopt fails on descriptors that are not sockets, and those that do not listen are
    // skipped too.
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
      ::listen(fd, SOMAXCONN);
    }
  }
}

}  // namespace

// Everything the running server shares between its worker threads and the test: the httplib
// server, its thread, the routes and the counters.
struct HttpsServer::Serving {
  // httplib builds its TLS context from the given certificate and key.
  Serving(X509* cert, EVP_PKEY* key) : server(cert, key) {}

  HttpResponse answer_for(const std::string& path);
  void handle(const httplib::Request& request, httplib::Response& response);

  // Holds ca.pem for as long as the server exists.
  TempDir dir;
  httplib::SSLServer server;
  std::thread thread;

  /// Set when the server stops, so that a body that stalls or drips ends.
  std::atomic<bool> stopping{false};
  // Guards routes, hits, answering, most_at_once and folder; it is mutable so the const counters
  // can lock it.
  mutable std::mutex mutex;
  std::map<std::string, HttpResponse, std::less<>> routes;
  std::map<std::string, std::size_t, std::less<>> hits;
  // Requests now inside handle, counted from lookup to the end of their delay.
  std::size_t answering = 0;
  std::size_t most_at_once = 0;
  // When set, answer_for reads routes from files and counts hits there too.
  std::optional<RouteFolder> folder;
};

HttpsServer::HttpsServer(std::size_t threads) : host_("127.0.0.1") {
  // The CA: self-signed, serial 1, allowed to sign certificates.
  const Key ca_key = make_key();
  const Certificate ca = make_certificate({"fennowick test CA", 1}, ca_key.get(), nullptr, nullptr,
                                          {{NID_basic_constraints, "critical,CA:TRUE"},
                                           {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                           {NID_subject_key_identifier, "hash"}});
  const Key server_key = make_key();
  const Certificate server_cert =
      make_certificate({"localhost", 2}, server_key.get(), ca.get(), ca_key.get(),
                       {{NID_basic_constraints, "critical,CA:FALSE"},
                        {NID_key_usage, "critical,digitalSignature"},
                        {NID_ext_key_usage, "serverAuth"},
                        {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                        {NID_subject_key_identifier, "hash"},
                        {NID_authority_key_identifier, "keyid:always"}});
  // The server takes its own references to the certificate and key.
  serving_ = std::make_unique<Serving>(server_cert.get(), server_key.get());
  ca_file_ = serving_->dir.path() / "ca.pem";
  write_pem(ca_file_, ca.get());
  httplib::SSLServer& server = serving_->server;
  // Checks that httplib accepted the certificate and key.
  require(server.is_valid(), "the server rejected its certificate");
  // Only a positive count replaces httplib's task queue; zero keeps its default pool.
  if (threads > 0) server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Small responses would otherwise wait for delayed acknowledgements.
  server.set_tcp_nodelay(true);
  // One handler for every path; it reaches Serving through a raw pointer that stays valid until
  // the destructor has joined the thread.
  server.Get(".*", [serving = serving_.get()](const httplib::Request& request,
                                              httplib::Response& response) {
    serving->handle(request, response);
  });
  // The system picks a free port; anything not positive means binding failed.
  port_ = server.bind_to_any_port(host_);
  require(port_ > 0, "cannot bind 127.0.0.1");
  // Runs after binding and before the loop starts, so clients that arrive all at once find room.
  widen_backlog(port_);
  base_url_ = "https://" + host_ + ":" + std::to_string(port_) + "/";
  // The socket already listens, so requests queue until the loop runs.
  serving_->thread = std::thread([&server] { server.listen_after_bind(); });
  // stop() is a no-op until the loop runs, so the destructor waits for it.
  while (!server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpsServer::~HttpsServer() {
  // Set before stop, so content providers sleeping in a stalled or dripping body return false and
  // free their workers.
  serving_->stopping = true;
  serving_->server.stop();
  if (serving_->thread.joinable()) serving_->thread.join();
}

void HttpsServer::serve(std::string path, HttpResponse response) {
  std::lock_guard lock(serving_->mutex);
  serving_->routes.insert_or_assign(std::move(path), std::move(response));
}

void HttpsServer::serve_from(RouteFolder folder) {
  std::lock_guard lock(serving_->mutex);
  serving_->folder = std::move(folder);
}

std::size_t HttpsServer::hits(std::string_view path) const {
  std::lock_guard lock(serving_->mutex);
  // The transparent comparator looks up the string_view without building a string; a path never
  // requested counts 0.
  const auto it = serving_->hits.find(path);
  return it == serving_->hits.end() ? 0 : it->second;
}

std::size_t HttpsServer::requests() const {
  std::lock_guard lock(serving_->mutex);
  std::size_t total = 0;
  // Sums the per-path counts, so each GET counts once whatever its path.
  for (const auto& [path, count] : serving_->hits)
    total += count;
  return total;
}

std::size_t HttpsServer::most_at_once() const {
  std::lock_guard lock(serving_->mutex);
  return serving_->most_at_once;
}

// Called with `mutex` held.
HttpResponse HttpsServer::Serving::answer_for(const std::string& path) {
  // The answer for a path with neither a route nor a route file.
  const HttpResponse missing{404, "no such path", {}, Encoding::identity};
  // A request counts as a hit even when it gets the 404.
  ++hits[path];
  // answering rises before the comparison: with two requests in flight and a third arriving,
  // answering becomes 3 and most_at_once at least 3.
  most_at_once = std::max(most_at_once, ++answering);
  if (folder) {
    folder->count_hit(path);
    folder->write_most_at_once(most_at_once);
    return folder->read_route(path).value_or(missing);
  }
  const auto it = routes.find(path);
  // Returns a copy, so handle can use it after the lock is released.
  return it != routes.end() ? it->second : missing;
}

void HttpsServer::Serving::handle(const httplib::Request& request, httplib::Response& response) {
  HttpResponse canned;
  {
    std::lock_guard lock(mutex);
    // Copied under the lock, so replacing the route meanwhile does not touch a request that is
    // still sending.
    canned = answer_for(request.path);
  }
  // The delay runs outside the lock so other requests proceed and overlap, while this one still
  // counts as answering.
  std::this_thread::sleep_for(canned.delay);
  {
    std::lock_guard lock(mutex);
    // Only the lookup and the delay count toward answering; sending the body does not.
    --answering;
  }
  response.status = canned.status;
  for (const auto& [name, value] : canned.headers)
    response.set_header(name, value);
  if (canned.encoding == Encoding::gzip) {
    // Compresses the request's own copy after the delay, on every request.
    canned.body = gzip(canned.body);
    response.set_header("Content-Encoding", "gzip");
  }
  // A binary type keeps httplib from compressing on its own.
  if (canned.pace == Pace::at_once) {
    response.set_content(canned.body, "application/octet-stream");
    return;
  }
  // The headers go out with the body's length; then its bytes, one at a time or none.
  response.set_content_provider(
      canned.body.size(), "application/octet-stream",
      [this, canned](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        const auto nap =
            canned.pace == Pace::stalled ? std::chrono::milliseconds(20) : canned.pause;
        std::this_thread::sleep_for(nap);
        // Returning false ends the response once the destructor has set stopping.
        if (stopping) return false;
        if (canned.pace == Pace::stalled) return sink.is_writable();
        // httplib advances offset by the bytes written, so a 5-byte body takes five calls of one
        // byte each.
        return sink.write(canned.body.data() + offset, 1);
      });
}

}  // namespace fennowick::test
