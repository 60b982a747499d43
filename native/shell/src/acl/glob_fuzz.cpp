// libFuzzer target: a label pattern and a label, split at the first NUL. The compiled glob must
// agree with a plain recursive reference matcher that reads the pattern text directly, both on
// whether the pattern is valid and on whether it matches.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/acl.hpp"

namespace {

// The reference: pattern syntax read at match time, memoised on (pattern, text) positions.
class Reference {
 public:
  Reference(std::string_view pattern, std::string_view text)
      : pattern_(pattern), text_(text), memo_((pattern.size() + 1) * (text.size() + 1), -1) {}

  // Nothing when the pattern is malformed.
  std::optional<bool> matches() {
    if (!valid(0)) return std::nullopt;
    return match(0, 0);
  }

 private:
  // Whether the pattern from `p` on is well formed.
  bool valid(std::size_t p) const {
    while (p < pattern_.size()) {
      if (pattern_[p] == '\\') {
        if (p + 1 >= pattern_.size()) return false;
        p += 2;
      } else if (pattern_[p] == '[') {
        std::size_t end = 0;
        if (!read_class(p, nullptr, end)) return false;
        p = end;
      } else {
        ++p;
      }
    }
    return true;
  }

  // Reads the class opening at `p`; sets `end` past its ']' and tells whether `byte` is in it.
  bool read_class(std::size_t p, const unsigned char* byte, std::size_t& end, bool* in = nullptr) const {
    std::size_t at = p + 1;
    bool negated = at < pattern_.size() && (pattern_[at] == '!' || pattern_[at] == '^');
    if (negated) ++at;
    bool member = false;
    for (bool first = true;; first = false) {
      if (at >= pattern_.size()) return false;
      if (pattern_[at] == ']' && !first) break;
      auto next_byte = [&](unsigned char& out) {
        if (pattern_[at] == '\\') ++at;
        if (at >= pattern_.size()) return false;
        out = static_cast<unsigned char>(pattern_[at++]);
        return true;
      };
      unsigned char low = 0;
      if (!next_byte(low)) return false;
      unsigned char high = low;
      if (at + 1 < pattern_.size() && pattern_[at] == '-' && pattern_[at + 1] != ']') {
        ++at;
        if (!next_byte(high)) return false;
        if (high < low) return false;
      }
      if (byte && *byte >= low && *byte <= high) member = true;
    }
    end = at + 1;
    if (in) *in = member != negated;
    return true;
  }

  bool match(std::size_t p, std::size_t t) {
    auto& slot = memo_[p * (text_.size() + 1) + t];
    if (slot >= 0) return slot;
    bool result;
    if (p == pattern_.size()) {
      result = t == text_.size();
    } else if (pattern_[p] == '*') {
      result = match(p + 1, t) || (t < text_.size() && match(p, t + 1));
    } else if (t == text_.size()) {
      result = false;
    } else if (pattern_[p] == '?') {
      result = match(p + 1, t + 1);
    } else if (pattern_[p] == '[') {
      std::size_t end = 0;
      bool in = false;
      const auto byte = static_cast<unsigned char>(text_[t]);
      read_class(p, &byte, end, &in);
      result = in && match(end, t + 1);
    } else {
      std::size_t literal = pattern_[p] == '\\' ? p + 1 : p;
      result = pattern_[literal] == text_[t] && match(literal + 1, t + 1);
    }
    slot = result;
    return result;
  }

  std::string_view pattern_;
  std::string_view text_;
  std::vector<signed char> memo_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const auto pattern = input.substr(0, split);
  const auto label = split == input.npos ? std::string_view() : input.substr(split + 1);
  if (pattern.size() > 256 || label.size() > 256) return -1;

  const auto glob = shell::acl::Glob::parse(pattern);
  const auto expected = Reference(pattern, label).matches();
  if (glob.ok() != expected.has_value() || (expected && glob->matches(label) != *expected)) {
    std::fprintf(stderr, "glob_fuzz: pattern %.*s against label %.*s: glob %s, reference %s\n",
                 static_cast<int>(pattern.size()), pattern.data(), static_cast<int>(label.size()),
                 label.data(), glob.ok() ? (glob->matches(label) ? "matches" : "does not match") : "refuses",
                 expected ? (*expected ? "matches" : "does not match") : "refuses");
    std::abort();
  }
  return 0;
}
