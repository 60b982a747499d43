#include "shell/http_probe.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "network_thread.hpp"
#include "response_head.hpp"
#include "root_certificates.hpp"

namespace shell::net {
namespace {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

class ProbeTransfer final : public Transfer {
 public:
  ProbeTransfer(EasyHandle easy, std::shared_ptr<const RootCertificates> roots,
                OnceFunction<void(ProbeResult)> done)
      : roots_(std::move(roots)), easy_(std::move(easy)), done_(std::move(done)) {}

  CURL* easy() const override { return easy_.get(); }

  // Builds the client: every setting below is part of the probe's contract.
  Status configure(const ProbeRequest& request) {
    CURL* easy = easy_.get();
    if (!roots_) return make_error("the probe names no root authorities");
    const CURLcode results[] = {
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()),
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L),
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https"),
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https"),
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L),
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.max_redirects),
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)),
        // curl reads a limit of 0 as none at all.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         std::max(1L, static_cast<long>(request.time_limit.count()))),
        // Only the given roots: the built-in default bundle and directory are switched off
        // rather than merely overridden, for the server and for an https proxy alike, and
        // every TLS context of the transfer looks its issuers up in the roots' index.
        curl_easy_setopt(easy, CURLOPT_CAINFO, static_cast<char*>(nullptr)),
        curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<char*>(nullptr)),
        curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, static_cast<char*>(nullptr)),
        curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, static_cast<char*>(nullptr)),
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &ProbeTransfer::on_tls_context),
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, roots_.get()),
        // A certificate store that curl kept for the next connection would carry the roots that
        // this probe's lookups put in it to a probe that trusts other roots.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L),
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L),
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L),
        // Nothing shared with other probes: the multi handle would otherwise pool connections
        // and cache names across them.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L),
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L),
        curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, 0L),
        // A proxy's answer to CONNECT must not pass for the server's head.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L),
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ProbeTransfer::on_header_line),
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this),
        // curl skips the bodies of the redirects it follows and the final one is never reached;
        // this only keeps curl's default of writing to stdout out of the picture.
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ProbeTransfer::discard_body),
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_),
    };
    for (const CURLcode result : results) {
      if (result != CURLE_OK)
        return make_error(std::string("probe setting refused: ") + curl_easy_strerror(result));
    }
    return {};
  }

  // Reports a client that could not be built; the transfer never reaches the network.
  void fail(Error error) {
    easy_.reset();
    std::move(done_)(std::move(error));
  }

  void finish(CURLcode result) override {
    ProbeResult outcome = outcome_of(result);
    // The connection is closed before the caller hears of it.
    easy_.reset();
    std::move(done_)(std::move(outcome));
  }

 private:
  static size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<ProbeTransfer*>(user);
    long status = 0;
    curl_easy_getinfo(self->easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    self->final_status_ = self->detector_.take(std::string_view(data, size * count), status);
    // Ending the transfer here keeps the body unread and closes the connection.
    return self->final_status_ ? CURL_WRITEFUNC_ERROR : size * count;
  }

  static size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

  static CURLcode on_tls_context(CURL*, void* context, void* roots) {
    return static_cast<const RootCertificates*>(roots)->serve(static_cast<SSL_CTX*>(context))
               ? CURLE_OK
               : CURLE_SSL_CERTPROBLEM;
  }

  ProbeResult outcome_of(CURLcode result) const {
    // The final head ended the transfer through the header callback: that is the success.
    if (final_status_ && result == CURLE_WRITE_ERROR) return *final_status_;
    std::string message = curl_easy_strerror(result);
    if (error_[0] != '\0') message += std::string(": ") + error_;
    return make_error(std::move(message));
  }

  // Declared before the handle whose TLS contexts borrow them, so that they go after it.
  std::shared_ptr<const RootCertificates> roots_;
  EasyHandle easy_;
  OnceFunction<void(ProbeResult)> done_;
  FinalHeadDetector detector_;
  std::optional<long> final_status_;
  char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace

void start_probe(ProbeRequest request, OnceFunction<void(ProbeResult)> done) {
  Result<NetworkThread*> network = NetworkThread::instance();
  if (!network) return std::move(done)(network.error());
  EasyHandle easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) return std::move(done)(make_error("curl could not create a transfer"));
  // The transfer owns `done` from here; a client it cannot build is reported through it.
  auto transfer = std::make_unique<ProbeTransfer>(std::move(easy), std::move(request.roots), std::move(done));
  if (Status configured = transfer->configure(request); !configured)
    return transfer->fail(configured.error());
  (*network)->submit(std::move(transfer));
}

}  // namespace shell::net
