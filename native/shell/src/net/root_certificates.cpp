#include "root_certificates.hpp"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <optional>

namespace shell::net {
namespace {

struct Element {
  int tag;
  int kind;                // V_ASN1_UNIVERSAL, V_ASN1_CONTEXT_SPECIFIC, ...
  std::string_view whole;  // header and content
  std::string_view content;
};

// The DER element at the start of `der`.
std::optional<Element> element_at(std::string_view der) {
  const auto* start = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* at = start;
  long length = 0;
  int tag = 0, kind = 0;
  if (ASN1_get_object(&at, &length, &tag, &kind, static_cast<long>(der.size())) & 0x80) return std::nullopt;
  auto header = static_cast<std::size_t>(at - start);
  return Element{tag, kind, der.substr(0, header + static_cast<std::size_t>(length)),
                 der.substr(header, static_cast<std::size_t>(length))};
}

// The subject name's DER inside a certificate's DER, found from the headers of the fields before
// it without parsing the certificate; empty when `der` is laid out otherwise.
std::string_view subject_of(std::string_view der) {
  auto certificate = element_at(der);
  if (!certificate || certificate->tag != V_ASN1_SEQUENCE) return {};
  auto signed_part = element_at(certificate->content);
  if (!signed_part || signed_part->tag != V_ASN1_SEQUENCE) return {};
  std::string_view fields = signed_part->content;
  auto field = element_at(fields);
  // The version, [0], is there in all but version 1 certificates.
  if (field && field->kind == V_ASN1_CONTEXT_SPECIFIC && field->tag == 0) {
    fields.remove_prefix(field->whole.size());
    field = element_at(fields);
  }
  // Serial number, signature algorithm, issuer and validity come first.
  for (int skipped = 0; field && skipped < 4; ++skipped) {
    fields.remove_prefix(field->whole.size());
    field = element_at(fields);
  }
  return field && field->tag == V_ASN1_SEQUENCE ? field->whole : std::string_view();
}

struct NameFree {
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};

std::optional<unsigned long> subject_hash(std::string_view der) {
  std::string_view subject = subject_of(der);
  const auto* at = reinterpret_cast<const unsigned char*>(subject.data());
  std::unique_ptr<X509_NAME, NameFree> name(d2i_X509_NAME(nullptr, &at, static_cast<long>(subject.size())));
  int ok = 0;
  unsigned long hash = name ? X509_NAME_hash_ex(name.get(), nullptr, nullptr, &ok) : 0;
  if (!ok) return std::nullopt;
  return hash;
}

int find_by_subject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* found) {
  const auto* roots = static_cast<const RootCertificates*>(X509_LOOKUP_get_method_data(lookup));
  if (type != X509_LU_X509 || !roots) return 0;
  OwnedX509 first = roots->add_roots_named(name, X509_LOOKUP_get_store(lookup));
  if (!first || !X509_OBJECT_set1_X509(found, first.get())) return 0;
  // The caller takes a reference of its own to what a lookup finds and never releases `found`
  // (the library's own lookups hand out the store's object), so `found` only borrows the root,
  // which the store keeps alive.
  X509_free(first.get());
  return 1;
}

X509_LOOKUP_METHOD* index_lookup() {
  static X509_LOOKUP_METHOD* const method = [] {
    X509_LOOKUP_METHOD* made = X509_LOOKUP_meth_new("probe root index");
    if (made) X509_LOOKUP_meth_set_get_by_subject(made, &find_by_subject);
    return made;
  }();
  return method;
}

}  // namespace

RootCertificates::RootCertificates(std::string_view pem) {
  BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  for (;;) {
    char* type = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (!input || !PEM_read_bio(input, &type, &header, &data, &length)) break;
    if (std::strcmp(type, PEM_STRING_X509) == 0) {
      std::string der(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
      if (auto hash = subject_hash(der)) by_subject_hash_.emplace(*hash, std::move(der));
    }
    OPENSSL_free(type);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  BIO_free(input);
  // The end of the bundle leaves an error behind, which is no concern of the next TLS call.
  ERR_clear_error();
}

bool RootCertificates::serve(SSL_CTX* context) const {
  X509_LOOKUP_METHOD* method = index_lookup();
  X509_LOOKUP* lookup = method ? X509_STORE_add_lookup(SSL_CTX_get_cert_store(context), method) : nullptr;
  return lookup && X509_LOOKUP_set_method_data(lookup, const_cast<RootCertificates*>(this));
}

OwnedX509 RootCertificates::add_roots_named(const X509_NAME* name, X509_STORE* store) const {
  int ok = 0;
  unsigned long hash = X509_NAME_hash_ex(name, nullptr, nullptr, &ok);
  if (!ok) return nullptr;
  OwnedX509 first;
  auto [begin, end] = by_subject_hash_.equal_range(hash);
  for (auto entry = begin; entry != end; ++entry) {
    const auto* at = reinterpret_cast<const unsigned char*>(entry->second.data());
    OwnedX509 root(d2i_X509(nullptr, &at, static_cast<long>(entry->second.size())));
    // Every root of that name goes into the store, which then picks the one that signed.
    if (!root || X509_NAME_cmp(X509_get_subject_name(root.get()), name) != 0 ||
        !X509_STORE_add_cert(store, root.get())) {
      continue;
    }
    if (!first) first = std::move(root);
  }
  return first;
}

std::shared_ptr<const RootCertificates> read_root_certificates(std::string_view pem) {
  return std::make_shared<const RootCertificates>(pem);
}

}  // namespace shell::net
