#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/http_probe.hpp"
#include "testdata/probe_test_server.hpp"

namespace shell::net {
namespace {

using probe_test::probe;
using probe_test::server;

bool can_make_a_mount_namespace() {
  const pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNS) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Puts the test's store over the system's in a mount namespace of this thread's own, and points
// OpenSSL's default locations at it too.
bool make_the_test_ca_the_system_store() {
  const std::string& store = server().store;
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(store.c_str(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr) == 0 &&
         setenv("SSL_CERT_FILE", (store + "/ca-certificates.crt").c_str(), 1) == 0 &&
         setenv("SSL_CERT_DIR", store.c_str(), 1) == 0;
}

// On curl's defaults but for HTTP/1.1, the one protocol the test server speaks.
bool a_client_on_curls_defaults_trusts(const std::string& url) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(
      easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
  const CURLcode result = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  return result == CURLE_OK;
}

[[noreturn]] void probe_with_the_test_ca_in_the_system_store_only() {
  const std::string url = server().https_url("/status/200");
  if (!make_the_test_ca_the_system_store()) {
    std::perror("the system store could not be replaced");
    std::_Exit(2);
  }
  if (!a_client_on_curls_defaults_trusts(url)) {
    std::fputs("the replaced system store does not vouch for the server\n", stderr);
    std::_Exit(3);
  }
  if (probe({.url = url,
             .roots = read_root_certificates(server().other_ca_pem),
             .time_limit = std::chrono::seconds(15),
             .max_redirects = 3})
          .ok()) {
    std::fputs("the probe trusted the system store\n", stderr);
    std::_Exit(4);
  }
  std::_Exit(0);
}

// Roots are looked up by name as a chain needs them: among many others, behind what is no
// certificate, and beside another root of the same name whose key signed nothing here.
TEST(HttpProbeTrust, TrustsTheRootThatSignedWhereverItStandsInTheBundle) {
  const std::string junk = "not PEM at all\n-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
  const std::string twin = server().ca_twin_pem;
  const struct {
    const char* bundle;
    std::string pem;
    bool trusted;
  } cases[] = {
      {"the test CA alone", server().ca_pem, true},
      {"the CA among others", server().other_ca_pem + junk + server().ca_pem + server().other_ca_pem, true},
      {"the CA after a twin of its name", twin + server().ca_pem, true},
      {"the CA before a twin of its name", server().ca_pem + twin, true},
      {"the twin alone", twin, false},
      {"another CA", server().other_ca_pem, false},
      {"nothing but what is no certificate", junk, false},
      {"an empty bundle", "", false},
  };
  for (const auto& c : cases) {
    const ProbeResult result = probe({.url = server().https_url("/status/200"),
                                      .roots = read_root_certificates(c.pem),
                                      .time_limit = std::chrono::seconds(15),
                                      .max_redirects = 3});
    EXPECT_EQ(result.ok(), c.trusted) << c.bundle << (result ? "" : ": " + result.error().message);
  }
}

TEST(HttpProbeTrust, IgnoresTheSystemStore) {
  if (!can_make_a_mount_namespace()) GTEST_SKIP() << "replacing the system store needs CAP_SYS_ADMIN";
  // The child runs this test afresh, so the namespace is made before the network thread exists
  // and the thread inherits it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(probe_with_the_test_ca_in_the_system_store_only(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace shell::net
