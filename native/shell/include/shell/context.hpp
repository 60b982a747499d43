#pragma once
// The configuration context: everything the application is built from, as data.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ipc.hpp"
#include "shell/result.hpp"
#include "shell/window_entry.hpp"

namespace shell {

struct AssetTable;
namespace acl {
class Authority;
}

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> main_binary_name;
};

struct SecurityConfig {
  // The content security policy of the built-in pages.
  std::string content_security_policy;
  std::optional<std::string> development_content_security_policy;
  // Whether the shell may add the built-in scripts' hashes to the policy it sends.
  bool shell_may_change_policy = true;
  bool freeze_prototype = false;
  // The capabilities whose grants the program's authority holds, by identifier.
  std::vector<std::string> capabilities;
  // The page bridge as a global object in every page.
  bool global_page_api = true;
};

struct BundleConfig {
  std::vector<std::string> icons;
  // A folder of a fixed web-runtime build; none uses the one installed on the system.
  std::optional<std::string> fixed_web_runtime;
};

struct Config {
  Identity identity;
  std::vector<WindowEntry> windows;
  SecurityConfig security;
  // Where the built-in files come from, relative to the configuration's folder.
  std::string frontend_dist;
  BundleConfig bundle;
  Json plugins = Json::object();
};

struct SemVer {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  static Result<SemVer> parse(std::string_view text);
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Encoded images (PNG) of one icon at several sizes.
struct Icon {
  std::vector<Bytes> images;
};

struct Context {
  Config config;
  PackageInfo package;
  std::shared_ptr<const AssetTable> assets;
  std::optional<Icon> default_icon;
  // The page functions of the shell's facilities, put into every page after the bridge.
  std::vector<std::string> page_scripts;
  std::shared_ptr<const acl::Authority> authority;
};

}  // namespace shell
