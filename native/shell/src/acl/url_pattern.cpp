#include <charconv>

#include "shell/acl.hpp"

namespace shell::acl {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;

enum class Field { protocol, username, password, hostname, port, pathname, search, hash };

std::string_view field_name(Field field) {
  switch (field) {
    case Field::protocol:
      return "protocol";
    case Field::username:
      return "username";
    case Field::password:
      return "password";
    case Field::hostname:
      return "hostname";
    case Field::port:
      return "port";
    case Field::pathname:
      return "pathname";
    case Field::search:
      return "search";
    case Field::hash:
      return "hash";
  }
  return "component";
}

// The first of `stops` at or after `from` that no backslash escapes.
std::size_t find_unescaped(std::string_view text, std::string_view stops, std::size_t from = 0) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (stops.find(text[at]) != kNpos) {
      return at;
    }
  }
  return kNpos;
}

std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_literal_allowed(Field field, char c) {
  switch (field) {
    case Field::protocol:
      return (c >= 'a' && c <= 'z') || is_digit(c) || c == '+' || c == '-' || c == '.';
    case Field::hostname:
      // The URL Standard's forbidden domain code points (controls and non-ASCII are refused
      // for the whole pattern already).
      return std::string_view(" #%/:<>?@[\\]^|").find(c) == kNpos;
    case Field::port:
      return is_digit(c);
    default:
      return true;
  }
}

}  // namespace

class UrlPatternParser {
 public:
  explicit UrlPatternParser(std::string_view text) : text_(text) {}

  Result<UrlPattern> parse() {
    if (auto status = check_characters(); !status) return status.error();

    std::size_t protocol_end = find_unescaped(text_, ":");
    if (protocol_end == kNpos || text_.substr(protocol_end, 3) != "://") {
      return fail("must be absolute, of the form protocol://hostname/pathname");
    }
    if (protocol_end == 0) return fail("has no protocol");
    std::size_t authority_start = protocol_end + 3;
    std::size_t authority_end = find_unescaped(text_, "/?#", authority_start);
    if (authority_end == kNpos) authority_end = text_.size();

    UrlPattern pattern;
    pattern.text_ = std::string(text_);
    if (auto status = compile(Field::protocol, text_.substr(0, protocol_end), pattern.protocol_); !status) {
      return status.error();
    }
    // Only the special schemes' hosts are lower-cased by the URL parser; a non-special URL keeps
    // its host's case, so its pattern must too.
    for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
      folds_hostname_ = folds_hostname_ || pattern.protocol_.compiled.matches(scheme);
    }
    if (auto status =
            parse_authority(text_.substr(authority_start, authority_end - authority_start), pattern);
        !status) {
      return status.error();
    }
    if (auto status = parse_path_search_hash(text_.substr(authority_end), pattern); !status) {
      return status.error();
    }
    if (auto status = canonicalize_port(pattern); !status) return status.error();
    return pattern;
  }

 private:
  static UrlPattern::Component literal_component(std::string text) {
    UrlPattern::Component component;
    for (char c : text) component.compiled.add_byte(static_cast<unsigned char>(c));
    component.pattern = std::move(text);
    return component;
  }

  static UrlPattern::Component any_component() {
    UrlPattern::Component component;
    component.pattern = "*";
    component.compiled.add_any_run();
    return component;
  }

  Error fail(std::string_view reason) const {
    return make_error("URL pattern \"" + std::string(text_) + "\": " + std::string(reason));
  }

  Status check_characters() const {
    bool after_run = false;
    for (std::size_t at = 0; at < text_.size(); ++at) {
      auto byte = static_cast<unsigned char>(text_[at]);
      if (byte <= 0x20 || byte >= 0x7f) {
        return fail("has a space, control or non-ASCII character; write it percent-encoded");
      }
      if (text_[at] == '?' && after_run) return fail("has a modifier after '*', which is not supported");
      after_run = text_[at] == '*';
      if (text_[at] == '\\') ++at;
    }
    return {};
  }

  Status parse_authority(std::string_view authority, UrlPattern& pattern) const {
    std::size_t at_sign = find_unescaped(authority, "@");
    if (at_sign == kNpos) {
      pattern.username_ = any_component();
      pattern.password_ = any_component();
    } else {
      std::string_view userinfo = authority.substr(0, at_sign);
      std::size_t colon = find_unescaped(userinfo, ":");
      if (auto status = compile(Field::username, userinfo.substr(0, colon), pattern.username_); !status) {
        return status;
      }
      std::string_view password = colon == kNpos ? std::string_view("*") : userinfo.substr(colon + 1);
      if (auto status = compile(Field::password, password, pattern.password_); !status) return status;
      authority.remove_prefix(at_sign + 1);
    }
    if (authority.starts_with('[')) return fail("IPv6 hostnames are not supported");
    std::size_t colon = find_unescaped(authority, ":");
    std::string_view hostname = authority.substr(0, colon);
    if (hostname.empty()) return fail("has no hostname");
    if (auto status = compile(Field::hostname, hostname, pattern.hostname_); !status) return status;
    std::string_view port = colon == kNpos ? std::string_view() : authority.substr(colon + 1);
    return compile(Field::port, port, pattern.port_);
  }

  Status parse_path_search_hash(std::string_view rest, UrlPattern& pattern) const {
    std::size_t hash_start = find_unescaped(rest, "#");
    std::string_view before_hash = rest.substr(0, hash_start);
    std::size_t search_start = find_unescaped(before_hash, "?");
    std::string_view pathname = before_hash.substr(0, search_start);
    if (pathname.empty() || pathname == "/") pathname = "*";
    if (auto status = compile(Field::pathname, pathname, pattern.pathname_); !status) return status;
    std::string_view search =
        search_start == kNpos ? std::string_view("*") : before_hash.substr(search_start + 1);
    if (auto status = compile(Field::search, search, pattern.search_); !status) return status;
    std::string_view hash = hash_start == kNpos ? std::string_view("*") : rest.substr(hash_start + 1);
    return compile(Field::hash, hash, pattern.hash_);
  }

  Status compile(Field field, std::string_view text, UrlPattern::Component& component) const {
    bool folds_case = field == Field::protocol || (field == Field::hostname && folds_hostname_);
    component.pattern = folds_case ? lower_ascii(text) : std::string(text);
    std::string_view source = component.pattern;
    for (std::size_t at = 0; at < source.size(); ++at) {
      char c = source[at];
      if (c == '*') {
        component.compiled.add_any_run();
        continue;
      }
      if (c == '\\') {
        if (++at == source.size()) return fail("ends in a lone backslash");
        c = source[at];
      } else if (c == ':') {
        return fail("has a named group in its " + std::string(field_name(field)) +
                    ", which is not supported");
      } else if (c == '(' || c == ')' || c == '{' || c == '}') {
        return fail("has a group in its " + std::string(field_name(field)) + ", which is not supported");
      } else if (c == '?' || c == '+') {
        return fail("has a modifier in its " + std::string(field_name(field)) + ", which is not supported");
      }
      if (!is_literal_allowed(field, c)) {
        return fail("has '" + std::string(1, c) + "' in its " + std::string(field_name(field)));
      }
      component.compiled.add_byte(static_cast<unsigned char>(c));
    }
    return {};
  }

  // A literal port is written as the URL serialiser would: without leading zeros, and as no
  // port at all when it is the protocol's default.
  Status canonicalize_port(UrlPattern& pattern) const {
    const std::string& port = pattern.port_.pattern;
    if (port.empty() || port.find('*') != kNpos) return {};
    unsigned value = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc() || end != port.data() + port.size() || value > 65535) {
      return fail("has a port out of range");
    }
    const std::string& protocol = pattern.protocol_.pattern;
    bool is_default = protocol.find('*') == kNpos && url::default_port(protocol) == value;
    pattern.port_ = literal_component(is_default ? std::string() : std::to_string(value));
    return {};
  }

  std::string_view text_;
  bool folds_hostname_ = false;
};

Result<UrlPattern> UrlPattern::parse(std::string_view constructor_string) {
  return UrlPatternParser(constructor_string).parse();
}

bool UrlPattern::matches(const url::Url& url) const {
  return protocol_.compiled.matches(url.scheme()) && username_.compiled.matches(url.username()) &&
         password_.compiled.matches(url.password()) && hostname_.compiled.matches(url.hostname()) &&
         port_.compiled.matches(url.port_text()) && pathname_.compiled.matches(url.pathname()) &&
         search_.compiled.matches(url.query().value_or("")) &&
         hash_.compiled.matches(url.fragment().value_or(""));
}

}  // namespace shell::acl
