#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/http_probe.hpp"
#include "testdata/probe_test_server.hpp"

namespace shell::net {
namespace {

using probe_test::probe;
using probe_test::server;

// Clears every variable that names a proxy, sets the given ones, and puts all back as they were.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::vector<std::pair<std::string, std::string>>& settings) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    for (const auto& [name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
  }
  ~ProxyEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

 private:
  static constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                           "no_proxy",    "NO_PROXY",    "http_proxy", "HTTP_PROXY"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HttpProbeProxy, TakesTheProxyFromTheStandardVariablesOnly) {
  const std::string proxy = "http://127.0.0.1:" + std::to_string(server().proxy_port);
  const struct {
    std::vector<std::pair<std::string, std::string>> environment;
    bool tunnelled;
  } cases[] = {
      {{{"HTTPS_PROXY", proxy}}, true},
      {{{"https_proxy", proxy}}, true},
      {{{"ALL_PROXY", proxy}}, true},
      {{{"all_proxy", proxy}}, true},
      {{{"HTTPS_PROXY", proxy}, {"NO_PROXY", "127.0.0.1"}}, false},
      {{{"https_proxy", proxy}, {"no_proxy", "127.0.0.1"}}, false},
      // Plain http's variables are not the https ones.
      {{{"http_proxy", proxy}, {"HTTP_PROXY", proxy}}, false},
  };
  for (const auto& c : cases) {
    std::string setting;
    for (const auto& [name, value] : c.environment) setting += (setting.empty() ? "" : "+") + name;
    const size_t tunnels_before = server().events("tunnel").size();
    ProbeResult result = make_error("not run");
    {
      const ProxyEnvironment environment(c.environment);
      result = probe(server().request("/status/404"));
    }
    // The server's answer through the tunnel, never the proxy's own to CONNECT.
    ASSERT_TRUE(result.ok()) << setting << ": " << result.error().message;
    EXPECT_EQ(*result, 404) << setting;
    EXPECT_EQ(server().events("tunnel").size() - tunnels_before, c.tunnelled ? 1u : 0u) << setting;
  }
}

}  // namespace
}  // namespace shell::net
