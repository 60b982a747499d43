// libFuzzer target: arbitrary bytes, parsed alone and against fixed base URLs. Whatever
// parses must serialise to an href that parses back to the same href with the same
// components (the serializer and parser are idempotent), and whose bytes are printable ASCII.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/url.hpp"

namespace {

using shell::url::Url;

[[noreturn]] void fail(const char* what, std::string_view input, const Url& url) {
  std::fprintf(stderr, "url_fuzz: %s\n  input: %.*s\n  href:  %s\n", what, static_cast<int>(input.size()),
               input.data(), url.href().c_str());
  std::abort();
}

void check(std::string_view input, const Url* base) {
  const auto url = Url::parse(input, base);
  if (!url) return;
  for (const char c : url->href()) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x7F || (u < 0x20)) fail("href holds a byte that is not printable ASCII", input, *url);
  }
  const auto again = Url::parse(url->href());
  if (!again) fail("href does not parse", input, *url);
  if (again->href() != url->href()) fail("href is not idempotent", input, *again);
  if (again->scheme() != url->scheme() || again->username() != url->username() ||
      again->password() != url->password() || again->host() != url->host() || again->port() != url->port() ||
      again->pathname() != url->pathname() || again->query() != url->query() ||
      again->fragment() != url->fragment() || again->has_opaque_path() != url->has_opaque_path()) {
    fail("components differ after re-parsing the href", input, *url);
  }
  // The getters and the origin must not misbehave either.
  const std::string composed = url->protocol() + url->host_and_port() + url->hostname() + url->port_text() +
                               url->pathname() + url->search() + url->hash() + url->origin().serialize();
  if (composed.empty()) fail("empty getters", input, *url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto special_base = Url::parse("https://user:pw@example.com:8080/a/b/c?q=1#frag");
  static const auto file_base = Url::parse("file:///C:/dir/file.txt?q");
  static const auto opaque_host_base = Url::parse("sc://host/a/b/");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input, nullptr);
  check(input, &*special_base);
  check(input, &*file_base);
  check(input, &*opaque_host_base);
  return 0;
}
