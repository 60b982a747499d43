#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/assets.hpp"

namespace shell {
namespace {

constexpr const char* kProgramPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; "
    "frame-ancestors 'none'";

TEST(PolicyWithScriptHashes, AddsTheHashesToScriptSrcAndKeepsTheRest) {
  EXPECT_EQ(policy_with_script_hashes(kProgramPolicy, {"'sha256-A='", "'sha256-B='"}),
            "default-src 'self'; script-src 'self' 'sha256-A=' 'sha256-B='; style-src 'self'; "
            "img-src 'self' data:; connect-src ipc: http://ipc.localhost; object-src 'none'; "
            "base-uri 'none'; frame-ancestors 'none'");
}

TEST(PolicyWithScriptHashes, Cases) {
  const std::vector<std::string> hash{"'sha256-H='"};
  struct Case {
    const char* policy;
    const char* expected;
  };
  const Case cases[] = {
      // The directive name is case-insensitive; its spacing and the rest stay byte for byte.
      {"img-src *;SCRIPT-SRC  'self' ;x", "img-src *;SCRIPT-SRC  'self' 'sha256-H=' ;x"},
      {"script-src", "script-src 'sha256-H='"},
      // Only the first of two script-src directives counts.
      {"script-src a; script-src b", "script-src a 'sha256-H='; script-src b"},
      // Scripts fell back to default-src: the new directive keeps those sources.
      {"default-src 'self'; object-src 'none'",
       "default-src 'self'; object-src 'none'; script-src 'self' 'sha256-H='"},
      {"default-src 'self' ; ", "default-src 'self'; script-src 'self' 'sha256-H='"},
      {"default-src", "default-src; script-src 'sha256-H='"},
      // Nothing restricts scripts: there is nothing to admit them to.
      {"object-src 'none'", "object-src 'none'"},
      {"script-srcx a", "script-srcx a"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy_with_script_hashes(c.policy, hash), c.expected) << c.policy;
  }
}

TEST(PolicyWithScriptHashes, NoHashesLeavesThePolicyAlone) {
  EXPECT_EQ(policy_with_script_hashes("default-src 'self'", {}), "default-src 'self'");
  EXPECT_EQ(policy_with_script_hashes(kProgramPolicy, {}), kProgramPolicy);
}

}  // namespace
}  // namespace shell
