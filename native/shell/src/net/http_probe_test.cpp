#include "shell/http_probe.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testdata/probe_test_server.hpp"

namespace shell::net {
namespace {

using namespace std::chrono_literals;
using probe_test::json;
using probe_test::probe;
using probe_test::server;

TEST(HttpProbe, AnswersTheStatusOfTheFinalResponse) {
  const struct {
    const char* path;
    long status;
  } cases[] = {
      {"/status/200", 200},
      {"/status/401", 401},
      {"/status/403", 403},
      {"/status/404", 404},
      {"/status/499", 499},
      {"/status/500", 500},
      {"/status/503", 503},
      {"/status/599", 599},
      {"/status/600", 600},
      // As many redirects as allowed, then the final response.
      {"/redirect/3", 200},
      // An interim response is not the final one.
      {"/early-hints", 200},
  };
  for (const auto& c : cases) {
    const ProbeResult result = probe(server().request(c.path));
    ASSERT_TRUE(result.ok()) << c.path << ": " << result.error().message;
    EXPECT_EQ(*result, c.status) << c.path;
  }
}

TEST(HttpProbe, FailsWhenTheRequestFails) {
  const auto ca = read_root_certificates(server().ca_pem);
  const std::string silent = "https://127.0.0.1:" + std::to_string(server().silent_port) + "/";
  const std::string plain = "http://127.0.0.1:" + std::to_string(server().http_port) + "/status/200";
  const struct {
    const char* failure;
    ProbeRequest request;
  } cases[] = {
      {"a fourth redirect", server().request("/redirect/4")},
      {"a redirect to plain http", server().request("/to-http")},
      {"a plain http URL", {.url = plain, .roots = ca, .time_limit = 15s, .max_redirects = 3}},
      {"a certificate from another authority",
       {.url = server().https_url("/status/200"),
        .roots = read_root_certificates(server().other_ca_pem),
        .time_limit = 15s,
        .max_redirects = 3}},
      {"no TLS handshake in time", {.url = silent, .roots = ca, .time_limit = 1500ms, .max_redirects = 3}},
      {"no response head in time",
       {.url = server().https_url("/hang"), .roots = ca, .time_limit = 1500ms, .max_redirects = 3}},
  };
  for (const auto& c : cases) {
    const ProbeResult result = probe(c.request);
    EXPECT_FALSE(result.ok()) << c.failure << " answered " << *result;
  }
  for (const json& request : server().events("request")) {
    EXPECT_EQ(request["server"], "https") << "a request went out without TLS: " << request["path"];
  }
}

TEST(HttpProbe, LeavesTheBodyUnreadAndClosesTheConnection) {
  const ProbeResult result = probe(server().request("/large"));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(*result, 200);
  const auto body = server().wait_for_event("body");
  ASSERT_TRUE(body) << "the server never saw the connection end";
  EXPECT_FALSE((*body)["complete"].get<bool>()) << "the whole body was read";
}

TEST(HttpProbe, SendsAnHttp11RequestWithOnlyHostAndAccept) {
  ASSERT_TRUE(probe(server().request("/status/200?headers")).ok());
  const auto requests = server().requests("/status/200?headers");
  ASSERT_EQ(requests.size(), 1u);
  const json expected =
      json::array({json::array({"Host", "127.0.0.1:" + std::to_string(server().https_port)}),
                   json::array({"Accept", "*/*"})});
  EXPECT_EQ(requests[0]["headers"], expected);
  EXPECT_EQ(requests[0]["protocol"], "http/1.1");
}

TEST(HttpProbe, OpensAConnectionOfItsOwnEachTime) {
  // The first probe fails after reading its last redirect in full, which would leave its
  // connection fit for reuse.
  EXPECT_FALSE(probe(server().request("/redirect/4?first")).ok());
  ASSERT_TRUE(probe(server().request("/status/200?second")).ok());
  const auto first = server().requests("/redirect/1?first");
  const auto second = server().requests("/status/200?second");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0]["connection"], second[0]["connection"]);
}

TEST(HttpProbe, ServesCallersOnAnyThreadFromTheOneNetworkThread) {
  std::mutex mutex;
  std::set<std::thread::id> callers;
  std::set<std::thread::id> finishers;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      {
        std::lock_guard lock(mutex);
        callers.insert(std::this_thread::get_id());
      }
      const ProbeResult result = probe(server().request("/status/200"), [&] {
        std::lock_guard lock(mutex);
        finishers.insert(std::this_thread::get_id());
      });
      EXPECT_TRUE(result.ok() && *result == 200);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(finishers.size(), 1u);
  EXPECT_EQ(callers.count(*finishers.begin()), 0u);
}

}  // namespace
}  // namespace shell::net
