// URL Standard, 3.3 IDNA: domain to ASCII. UTS #46 ToASCII through ICU with the Standard's
// options, plus a fast path for ASCII domains that ICU would only lower-case.

#include <unicode/uidna.h>

#include <climits>
#include <string>

#include "ascii.hpp"
#include "bidi.hpp"
#include "host.hpp"
#include "shell/url.hpp"
#include "utf8.hpp"

namespace shell::url {
namespace {

// One ICU UTS #46 object per strictness. ICU documents them as thread-safe once opened.
class Uts46 {
 public:
  explicit Uts46(bool be_strict) {
    // CheckJoiners, Transitional_Processing=false; UseSTD3ASCIIRules=beStrict. CheckBidi is
    // done by passes_bidi_rule() on the result (see bidi.hpp for why not by ICU).
    std::uint32_t options =
        UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
    if (be_strict) options |= UIDNA_USE_STD3_RULES;
    UErrorCode status = U_ZERO_ERROR;
    idna_ = uidna_openUTS46(options, &status);
    if (U_FAILURE(status)) idna_ = nullptr;
  }
  ~Uts46() {
    if (idna_ != nullptr) uidna_close(idna_);
  }
  Uts46(const Uts46&) = delete;
  Uts46& operator=(const Uts46&) = delete;

  const UIDNA* get() const { return idna_; }

 private:
  UIDNA* idna_ = nullptr;
};

const UIDNA* uts46(bool be_strict) {
  static const Uts46 lax(false);
  static const Uts46 strict(true);
  return be_strict ? strict.get() : lax.get();
}

// ICU checks hyphens and DNS lengths unconditionally. The Standard runs ToASCII with
// CheckHyphens=beStrict and VerifyDnsLength=beStrict, so when not strict those errors are
// not errors.
constexpr std::uint32_t kHyphenErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr std::uint32_t kDnsLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// CheckBidi on the labels as UTS #46 processing left them: ToUnicode of the ASCII result.
// Only Punycode labels can hold the R, AL and AN characters that make a Bidi domain name.
bool passes_check_bidi(const UIDNA* idna, const std::string& ascii) {
  if (ascii.find("xn--") == std::string::npos) return true;
  std::string unicode(ascii.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToUnicodeUTF8(idna, ascii.data(), static_cast<int32_t>(ascii.size()), unicode.data(),
                                static_cast<int32_t>(unicode.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      unicode.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return false;
    unicode.resize(static_cast<std::size_t>(length));
    return detail::passes_bidi_rule(unicode);
  }
  return false;
}

std::optional<std::string> icu_to_ascii(std::string_view domain, bool be_strict) {
  const UIDNA* idna = uts46(be_strict);
  if (idna == nullptr || domain.size() > INT_MAX / 4) return std::nullopt;
  std::string out(domain.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    std::uint32_t errors = info.errors;
    if (!be_strict) errors &= ~(kHyphenErrors | kDnsLengthErrors);
    if (errors != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    if (!passes_check_bidi(idna, out)) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

// ASCII with no label starting with "xn--" (any case): UTS #46 with these options does
// nothing but lower-case it.
bool needs_only_lowercasing(std::string_view domain) {
  std::size_t label_start = 0;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(domain[i]);
    if (c >= 0x80) return false;
    if (i == label_start && domain.size() - i >= 4 && detail::ascii_iequals(domain.substr(i, 4), "xn--")) {
      return false;
    }
    if (c == '.') label_start = i + 1;
  }
  return true;
}

// Lower-case letters, digits, '-' and '.', with no label starting with "xn--": the result is
// the domain itself (the common case, checked in one pass).
bool is_plain_lowercase_domain(std::string_view domain) {
  std::size_t label_start = 0;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    const char c = domain[i];
    if (c == '.') {
      label_start = i + 1;
    } else if (c == 'x' && i == label_start && domain.substr(i, 4) == "xn--") {
      return false;
    } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
      return false;
    }
  }
  return !domain.empty();
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  if (!be_strict && is_plain_lowercase_domain(domain)) return std::string(domain);
  std::optional<std::string> result;
  if (!be_strict && needs_only_lowercasing(domain)) {
    result.emplace(domain);
    for (char& c : *result) c = detail::ascii_lower(c);
  } else if (detail::is_valid_utf8(domain)) {
    result = icu_to_ascii(domain, be_strict);
  } else {
    result = icu_to_ascii(detail::replace_invalid_utf8(domain), be_strict);
  }
  if (!result || result->empty()) return std::nullopt;
  for (const char c : *result) {
    if (detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

}  // namespace shell::url
