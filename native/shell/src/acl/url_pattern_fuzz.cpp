// libFuzzer target: any bytes as a URL. A pattern written from that URL's own serialised
// components (each literal, escaped) must match it, also with wildcards for some of them; the
// same bytes as a pattern text must parse or fail without harm.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl.hpp"
#include "shell/url.hpp"

namespace {

using shell::acl::UrlPattern;
using shell::url::Url;

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\*:()[]{}?+@#").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

[[noreturn]] void fail(const char* what, const std::string& pattern, const Url& url) {
  std::fprintf(stderr, "url_pattern_fuzz: %s\n  pattern: %s\n  url:     %s\n", what, pattern.c_str(),
               url.href().c_str());
  std::abort();
}

void check_own_pattern(const Url& url) {
  if (!url.host() || url.hostname().empty() || url.has_opaque_path()) return;
  std::string authority;
  if (!url.username().empty() || !url.password().empty()) {
    authority = escaped(url.username()) + ":" + escaped(url.password()) + "@";
  }
  authority += escaped(url.hostname());
  const std::string port = url.port_text().empty() ? "" : ":" + url.port_text();
  authority += port;
  std::string tail = escaped(url.pathname());
  if (url.query()) tail += "?" + escaped(*url.query());
  if (url.fragment()) tail += "#" + escaped(*url.fragment());

  std::vector<std::string> forms = {url.scheme() + "://" + authority + tail, url.scheme() + "://" + authority,
                                    url.scheme() + "://*" + port + tail};
  // A wildcard protocol also stands for the special schemes, so its hostname is lower-cased.
  const auto& host = url.hostname();
  const bool lower_case = std::none_of(host.begin(), host.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (shell::url::is_special_scheme(url.scheme()) || lower_case) {
    forms.push_back("*://" + authority + tail);
  }
  for (const auto& text : forms) {
    const auto pattern = UrlPattern::parse(text);
    // Hosts the pattern syntax cannot spell (IPv6, '%' in an opaque host) are refused.
    if (!pattern) continue;
    if (!pattern->matches(url)) fail("a pattern of the URL's own components does not match it", text, url);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = Url::parse(input);
  if (url) check_own_pattern(*url);
  if (const auto pattern = UrlPattern::parse(input); pattern && url) (void)pattern->matches(*url);
  return 0;
}
