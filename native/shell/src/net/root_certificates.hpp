#pragma once
// The index behind shell::net::RootCertificates, and how a probe's TLS context consults it.

#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "shell/http_probe.hpp"

namespace shell::net {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using OwnedX509 = std::unique_ptr<X509, X509Free>;

class RootCertificates {
 public:
  explicit RootCertificates(std::string_view pem);

  // Makes `context` trust these roots, looked up as its chains name them. The roots must
  // outlive the context.
  bool serve(SSL_CTX* context) const;

  // Parses the roots whose subject is `name` and adds them to `store`; the first, or none.
  OwnedX509 add_roots_named(const X509_NAME* name, X509_STORE* store) const;

 private:
  // Each root's DER under the hash of its canonical subject name, the hash by which OpenSSL
  // finds certificates in a folder.
  std::unordered_multimap<unsigned long, std::string> by_subject_hash_;
};

}  // namespace shell::net
