#include "download_source.hpp"

#include "shell/url.hpp"

namespace shell::gtk {
namespace {

// Serialised tuple origin; the private scheme's URLs count as tuple origins of their own here.
// None for an opaque origin, which is never the same as another.
std::optional<std::string> origin_of(std::string_view uri, std::string_view private_scheme) {
  auto url = url::Url::parse(uri);
  if (!url) return std::nullopt;
  if (url->scheme() == "blob") return origin_of(url->pathname(), private_scheme);
  if (url->scheme() == private_scheme) return url->protocol() + "//" + url->host_and_port();
  url::Origin origin = url->origin();
  if (origin.is_opaque()) return std::nullopt;
  return origin.serialize();
}

// The origin of the document that started the download, when the request shows it.
std::optional<std::string> initiator_origin(const DownloadRequest& request, std::string_view top_uri,
                                            std::string_view private_scheme) {
  if (request.uri.starts_with("blob:")) return origin_of(request.uri, private_scheme);
  if (request.fetch_site == "same-origin") return origin_of(request.uri, private_scheme);
  // A load of the main frame that no document started: the application's own navigation.
  if (request.fetch_site == "none" && request.fetch_dest == "document") {
    return origin_of(top_uri, private_scheme);
  }
  if (request.referer) return origin_of(*request.referer, private_scheme);
  return std::nullopt;
}

}  // namespace

bool started_by_top_document(const DownloadRequest& request, std::string_view top_uri,
                             std::string_view private_scheme) {
  auto top = origin_of(top_uri, private_scheme);
  auto initiator = initiator_origin(request, top_uri, private_scheme);
  return top && initiator && *top == *initiator;
}

}  // namespace shell::gtk
