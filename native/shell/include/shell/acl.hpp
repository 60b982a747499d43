#pragma once
// Access control for page commands: permission manifests, capability grants, the label and URL
// patterns that grants use, and the authority that admits or refuses each call.
// Everything here is immutable once built, pure and callable from any thread.

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"
#include "shell/url.hpp"

namespace shell::acl {

// ---------------------------------------------------------------------------------------------
// Permission manifests

struct Permission {
  std::string identifier;
  std::vector<std::string> allowed_commands;  // in declared order
  std::vector<std::string> denied_commands;   // in declared order
  std::optional<std::string> description;
  std::optional<std::vector<nlohmann::json>> allowed_scope;
  std::optional<std::vector<nlohmann::json>> denied_scope;
  // The target platforms the permission is limited to; none means every platform.
  std::optional<std::vector<std::string>> platforms;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // permission identifiers, in declared order
};

struct Manifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;         // by identifier, byte-wise
  std::map<std::string, PermissionSet> permission_sets;  // by identifier, byte-wise
};

// Manifests by namespace, byte-wise. The program's own manifest is stored as "__app-acl__".
using ManifestTable = std::map<std::string, Manifest>;

// The shell's own catalogue: one manifest per facility of facilities::stock_facilities(), made
// from its description, and the base manifest "core". It grants nothing by itself. Defined
// with the facilities (shell_core).
ManifestTable stock_manifests();

// ---------------------------------------------------------------------------------------------
// Patterns

namespace detail {

// A sequence of single-byte matchers and "any run" wildcards, matched against a whole text.
class Wildcard {
 public:
  void add_byte(unsigned char byte);
  void add_byte_set(const std::bitset<256>& set);
  void add_any_run();
  bool matches(std::string_view text) const;

 private:
  struct Token {
    std::bitset<256> accepted;
    bool any_run = false;
  };
  std::vector<Token> tokens_;
};

}  // namespace detail

// A window or web-view label pattern: `*` any run of bytes, `?` one byte, `[abc]`, `[a-z]`,
// `[!a-z]` (or `[^a-z]`) one byte of a class (a `]` right after the opening is a member),
// `\x` the byte x itself; everything else stands for itself. The whole label must match, and
// labels are compared byte by byte.
class Glob {
 public:
  // Fails on an unterminated or reversed class and on a trailing backslash.
  static Result<Glob> parse(std::string_view pattern);

  bool matches(std::string_view label) const { return compiled_.matches(label); }
  const std::string& text() const { return text_; }

 private:
  Glob() = default;
  std::string text_;
  detail::Wildcard compiled_;
};

// A URL pattern written in the constructor-string syntax of the URL Pattern standard, limited
// to absolute patterns made of literal text and `*` wildcards:
//
//   protocol "://" [username [":" password] "@"] hostname [":" port] [pathname] ["?" search] ["#" hash]
//
// `*` stands for any run of characters within its component and `\x` for x itself. Named
// groups (`:name`), regexp groups, `{}` groups and the modifiers `?` and `+` (also `*?`) are
// refused, as are relative patterns, IPv6 hostnames and non-ASCII or control characters:
// literal text is compared with the URL's serialised component, so write it as the URL
// serialiser does (percent-encoded, the hostname in its ASCII form). Protocol and hostname
// are lower-cased.
//
// Defaults: username and password "*"; no port matches only a URL without an explicit port (a
// port equal to the protocol's default is the same as none); a pathname that is empty or "/"
// becomes "*"; a missing search or hash becomes "*".
class UrlPattern {
 public:
  static Result<UrlPattern> parse(std::string_view constructor_string);

  bool matches(const url::Url& url) const;

  const std::string& text() const { return text_; }
  // The component patterns after defaults, as they are matched.
  const std::string& protocol() const { return protocol_.pattern; }
  const std::string& username() const { return username_.pattern; }
  const std::string& password() const { return password_.pattern; }
  const std::string& hostname() const { return hostname_.pattern; }
  const std::string& port() const { return port_.pattern; }
  const std::string& pathname() const { return pathname_.pattern; }
  const std::string& search() const { return search_.pattern; }
  const std::string& hash() const { return hash_.pattern; }

 private:
  struct Component {
    std::string pattern;
    detail::Wildcard compiled;
  };
  friend class UrlPatternParser;
  UrlPattern() = default;

  std::string text_;
  Component protocol_, username_, password_, hostname_, port_, pathname_, search_, hash_;
};

// ---------------------------------------------------------------------------------------------
// Capability grants

// Met by a page on the shell's own local origin.
struct Local {};
// Met by a page that is not local and whose current URL matches the pattern.
struct Remote {
  UrlPattern pattern;
};
using OriginCondition = std::variant<Local, Remote>;

struct Grant {
  OriginCondition origin;
  std::vector<Glob> windows;
  std::vector<Glob> webviews;
  std::optional<std::uint64_t> scope_key;  // selects an entry of GrantTable::command_scopes
};

struct Scopes {
  std::vector<nlohmann::json> allowed;
  std::vector<nlohmann::json> denied;
};

// Commands by the name a page invokes: a program command bare ("open_workspace"), a plugin's
// or facility's as "plugin:<name>|<command>".
using CommandGrants = std::map<std::string, std::vector<Grant>>;

struct GrantTable {
  CommandGrants allowed_commands;
  CommandGrants denied_commands;
  std::map<std::uint64_t, Scopes> command_scopes;
  std::map<std::string, Scopes> global_scopes;  // by manifest name
  // Set when the program has a manifest of its own: its bare commands are then checked like
  // every other command, also for local pages.
  bool has_app_manifest = false;
};

// ---------------------------------------------------------------------------------------------
// The authority

// Who makes a call, as the command channel identified it (never as the page claims).
struct Caller {
  std::string window_label;
  std::string webview_label;
  // The page's current URL, or none for a page on the shell's local origin.
  std::optional<url::Url> remote_url;

  bool is_local() const { return !remote_url.has_value(); }
};

// A refused page command in the one wording pages see: "Command <command> <reason>.".
inline constexpr std::string_view kNotAllowed = "is not allowed";
inline constexpr std::string_view kNotAllowedToPage = "is not allowed to this page";
inline constexpr std::string_view kDeniedToPage = "is denied to this page";
Error refusal(std::string_view command, std::string_view reason);

class Authority {
 public:
  Authority(ManifestTable manifests, GrantTable grants);

  // Admits the call, or refuses it with one line of English that names the command. Every
  // command without a matching grant is refused.
  Status resolve(std::string_view command, const Caller& caller) const;

  const ManifestTable& manifests() const { return manifests_; }
  const GrantTable& grants() const { return grants_; }

 private:
  ManifestTable manifests_;
  GrantTable grants_;
};

}  // namespace shell::acl
