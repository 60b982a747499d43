#pragma once
// One HTTPS GET that waits for the head of the final response and never reads its body: enough
// to learn whether a service is reachable and how it answers.
//
// Every probe builds its own client with fixed settings: `time_limit` in total until the final
// response head (name resolution, connection, TLS and every redirect included); redirects
// followed up to `max_redirects`, https only; HTTP/1.1 only; certificates checked against
// `roots` alone, never the system's store; proxies only from the standard
// environment variables (https_proxy, all_proxy, no_proxy, or their upper-case spellings); no
// header besides Host and `Accept: */*`; no connection shared with any other probe. Once the final
// head is in, the connection is closed.

#include <chrono>
#include <string>

#include "shell/once_function.hpp"
#include "shell/result.hpp"

namespace shell::net {

// Root authorities, read once from a PEM bundle and shared by every probe that trusts them.
// Only its certificates ("CERTIFICATE" blocks) count; each is parsed only when a chain under
// check names it as an issuer, so a bundle of hundreds costs a probe next to nothing.
class RootCertificates;
std::shared_ptr<const RootCertificates> read_root_certificates(std::string_view pem);

struct ProbeRequest {
  // An https URL.
  std::string url;
  // The only root authorities trusted.
  std::shared_ptr<const RootCertificates> roots;
  std::chrono::milliseconds time_limit;
  long max_redirects;
};

// The status of the final response, after redirects, or an Error for any failure of the request.
using ProbeResult = Result<long>;

// Starts one probe and returns at once. `done` is called exactly once when the final response
// head is in or the request failed. It runs on the shell's network thread, which serves every
// probe: it must be quick and must not throw; hand anything longer to another thread.
// Safe to call from any thread. When the client cannot be built, `done` is called at once, on
// this thread, with that Error.
void start_probe(ProbeRequest request, OnceFunction<void(ProbeResult)> done);

}  // namespace shell::net
