#pragma once
// URLs as the WHATWG URL Standard parses and serialises them, and their origins.
// Values are immutable once parsed; everything here is pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell::url {

enum class HostKind { domain, ipv4, ipv6, opaque, empty };

struct Host {
  HostKind kind = HostKind::empty;
  // The host's serialisation: a domain in ASCII, dotted IPv4, bracketed compressed IPv6,
  // a percent-encoded opaque host, or "" for the empty host.
  std::string text;

  friend bool operator==(const Host&, const Host&) = default;
};

// The scheme's default port for the special schemes that have one (http 80, https 443,
// ws 80, wss 443, ftp 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

class Origin {
 public:
  // A new opaque origin: equal only to itself and its copies.
  static Origin opaque();
  static Origin tuple(std::string scheme, Host host, std::optional<std::uint16_t> port);

  bool is_opaque() const { return opaque_id_ != 0; }
  const std::string& scheme() const { return scheme_; }
  const Host& host() const { return host_; }
  // The explicit port, or none when the URL used its scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  // "scheme://host[:port]", or "null" for an opaque origin.
  std::string serialize() const;

  friend bool operator==(const Origin& a, const Origin& b);

 private:
  Origin() = default;
  std::uint64_t opaque_id_ = 0;
  std::string scheme_;
  Host host_;
  std::optional<std::uint16_t> port_;
};

class Url {
 public:
  // The basic URL parser. Returns nothing where the Standard says failure.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

  // The URL serializer's output (fragment included).
  const std::string& href() const { return href_; }
  // Lower-case scheme without ':'.
  const std::string& scheme() const { return scheme_; }
  const std::string& username() const { return username_; }
  // Empty when the URL has no password: the parser keeps no empty password.
  const std::string& password() const { return password_; }
  const std::optional<Host>& host() const { return host_; }
  // The explicit port; the parser drops a port equal to the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  // The explicit port, else the scheme's default, else none.
  std::optional<std::uint16_t> effective_port() const;
  bool has_opaque_path() const { return opaque_path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // Getters of the Standard's URL API, as the test data names them.
  std::string protocol() const;       // "https:"
  std::string host_and_port() const;  // the "host" getter
  std::string hostname() const;
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;  // "" or "?..."
  std::string hash() const;    // "" or "#..."

  Origin origin() const;

 private:
  friend class Parser;
  void reserialize();

  std::string href_;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  // The path, serialised: the opaque path itself, or each segment preceded by '/' ("" is the
  // empty list, "/" the list of one empty segment, "/a/b" is « a, b »). Segments never hold
  // a '/', so this is the list without loss, and the parser edits it in place.
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// application/x-www-form-urlencoded, as URLSearchParams reads and writes a query: name-value
// pairs, '+' for space, percent-decoded with replacement of ill-formed UTF-8.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;
QueryPairs parse_form_urlencoded(std::string_view input);
std::string serialize_form_urlencoded(const QueryPairs& pairs);

// The Standard's "domain to ASCII" (UTS #46 through ICU with the Standard's flags).
// Also fails on an empty result or a forbidden domain code point in it, as the host parser
// does. beStrict sets CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace shell::url
