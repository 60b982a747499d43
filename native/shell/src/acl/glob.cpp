#include "shell/acl.hpp"

namespace shell::acl {
namespace {

Error glob_error(std::string_view pattern, std::string_view reason) {
  return make_error("label pattern \"" + std::string(pattern) + "\": " + std::string(reason));
}

// Reads one member of a class at `at`, an escaped byte included; false at the end of input.
bool read_class_byte(std::string_view pattern, std::size_t& at, unsigned char& byte) {
  if (at < pattern.size() && pattern[at] == '\\') ++at;
  if (at >= pattern.size()) return false;
  byte = static_cast<unsigned char>(pattern[at++]);
  return true;
}

// Parses the class that starts after the '[' at `at`; leaves `at` after its ']'.
Result<std::bitset<256>> parse_class(std::string_view pattern, std::size_t& at) {
  bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) ++at;
  std::bitset<256> members;
  bool first = true;
  while (true) {
    if (at >= pattern.size()) return glob_error(pattern, "unterminated character class");
    if (pattern[at] == ']' && !first) {
      ++at;
      break;
    }
    first = false;
    unsigned char low = 0;
    if (!read_class_byte(pattern, at, low)) return glob_error(pattern, "unterminated character class");
    unsigned char high = low;
    bool is_range = at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']';
    if (is_range) {
      ++at;
      if (!read_class_byte(pattern, at, high)) return glob_error(pattern, "unterminated character class");
      if (high < low) return glob_error(pattern, "reversed range in character class");
    }
    for (unsigned value = low; value <= high; ++value) members.set(value);
  }
  if (negated) members.flip();
  return members;
}

}  // namespace

Result<Glob> Glob::parse(std::string_view pattern) {
  Glob glob;
  glob.text_ = std::string(pattern);
  std::size_t at = 0;
  while (at < pattern.size()) {
    char c = pattern[at++];
    if (c == '*') {
      glob.compiled_.add_any_run();
    } else if (c == '?') {
      glob.compiled_.add_byte_set(std::bitset<256>().set());
    } else if (c == '[') {
      auto members = parse_class(pattern, at);
      if (!members) return members.error();
      glob.compiled_.add_byte_set(*members);
    } else if (c == '\\') {
      if (at >= pattern.size()) return glob_error(pattern, "ends in a lone backslash");
      glob.compiled_.add_byte(static_cast<unsigned char>(pattern[at++]));
    } else {
      glob.compiled_.add_byte(static_cast<unsigned char>(c));
    }
  }
  return glob;
}

}  // namespace shell::acl
