#pragma once
// Whether a download was started by a document of the top document's origin. The engine names
// no frame for a download; what it does give is its request: the fetch metadata of a navigation
// (whose site relation to the target the engine computes), the Referer (which a page can drop
// or shorten but never point at another origin), and for blob: URLs the origin that made the
// blob. A download that none of them ties to the top document's origin counts as foreign.

#include <optional>
#include <string>
#include <string_view>

namespace shell::gtk {

struct DownloadRequest {
  std::string uri;
  std::optional<std::string> referer;
  std::optional<std::string> fetch_site;  // Sec-Fetch-Site
  std::optional<std::string> fetch_dest;  // Sec-Fetch-Dest
};

// `top_uri`: the URL of the top document of the web view that the download belongs to.
bool started_by_top_document(const DownloadRequest& request, std::string_view top_uri,
                             std::string_view private_scheme);

}  // namespace shell::gtk
