// URL Standard, 4.5 URL serializing: the URL serializer; and the getters of 6.1 URL class.

#include <string>

#include "shell/url.hpp"

namespace shell::url {

// Builds the whole href from the components and replaces href_ with it.
void Url::reserialize() {
  std::string out;
  // The extra 16 covers the "//", ':' and '@' separators and up to five port digits.
  out.reserve(scheme_.size() + username_.size() + password_.size() + path_.size() + 16 +
              (host_ ? host_->text.size() : 0) + (query_ ? query_->size() + 1 : 0) +
              (fragment_ ? fragment_->size() + 1 : 0));
  out += scheme_;
  out += ':';
  if (host_) {
    out += "//";
    // Either part alone still writes the '@'; a password with no username gives ":pw@".
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += host_->text;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Without the "/." the first (empty) segment would read back as an authority.
    out += "/.";
  }
  out += path_;
  // A present but empty query still writes the '?', although search() returns "" for it.
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  href_ = std::move(out);
}

// The explicit port wins; otherwise the scheme's default applies, so "ftp" with no port gives 21
// and an unknown scheme gives nullopt.
std::optional<std::uint16_t> Url::effective_port() const {
  if (port_) return port_;
  return default_port(scheme_);
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host_and_port() const {
  if (!host_) return {};
  // The port is appended only when port_ holds a value.
  if (!port_) return host_->text;
  return host_->text + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_ ? host_->text : std::string(); }

std::string Url::port_text() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const { return path_; }

std::string Url::search() const {
  if (!query_ || query_->empty()) return {};
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return {};
  return "#" + *fragment_;
}

}  // namespace shell::url
