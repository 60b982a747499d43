// URL Standard, 4.7 Origin: tuple origins of http(s), ws(s) and ftp URLs, blob: URLs taking
// their inner URL's origin, and opaque origins for everything else.

#include <atomic>

#include "shell/url.hpp"

namespace shell::url {

Origin Origin::opaque() {
  static std::atomic<std::uint64_t> next_id{1};
  Origin origin;
  origin.opaque_id_ = next_id.fetch_add(1, std::memory_order_relaxed);
  return origin;
}

Origin Origin::tuple(std::string scheme, Host host, std::optional<std::uint16_t> port) {
  Origin origin;
  if (port && default_port(scheme) == port) port.reset();
  origin.scheme_ = std::move(scheme);
  origin.host_ = std::move(host);
  origin.port_ = port;
  return origin;
}

std::string Origin::serialize() const {
  if (is_opaque()) return "null";
  std::string out = scheme_ + "://" + host_.text;
  if (port_) {
    out += ':';
    out += std::to_string(*port_);
  }
  return out;
}

bool operator==(const Origin& a, const Origin& b) {
  if (a.is_opaque() || b.is_opaque()) return a.opaque_id_ == b.opaque_id_;
  return a.scheme_ == b.scheme_ && a.host_ == b.host_ && a.port_ == b.port_;
}

Origin Url::origin() const {
  if (scheme_ == "blob") {
    // No blob URL store here: the origin is that of the URL in the path, for http(s).
    const auto inner = Url::parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return Origin::opaque();
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp") {
    return Origin::tuple(scheme_, host_.value_or(Host{}), port_);
  }
  return Origin::opaque();
}

}  // namespace shell::url
