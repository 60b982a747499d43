/*
 * Adds script hashes to a content security policy string and leaves every other byte as it was.
 * The policy is split into directives that each record where they end in the original text. The
 * first script-src directive gets the hashes inserted at its end. Without one, a new script-src is
 * appended that copies the first default-src's sources. A policy with neither is returned
 * unchanged.
 */
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"

namespace shell {
namespace {

bool is_ascii_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct Directive {
  std::string_view name;
  std::string_view value;  // the sources, trimmed
  std::size_t end;         // offset in the policy just past the directive's last character
};

// Splits on ';' and trims ASCII whitespace; empty segments, such as the one after a trailing ';',
// yield no directive.
std::vector<Directive> parse_directives(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  // The <= lets a policy without a final ';' still produce its last segment; an empty policy runs
  // one pass that adds nothing.
  while (start <= policy.size()) {
    std::size_t stop = policy.find(';', start);
    if (stop == std::string_view::npos) stop = policy.size();
    std::size_t begin = start;
    std::size_t end = stop;
    while (begin < end && is_ascii_whitespace(policy[begin])) ++begin;
    while (end > begin && is_ascii_whitespace(policy[end - 1])) --end;
    if (begin < end) {
      std::size_t name_end = begin;
      while (name_end < end && !is_ascii_whitespace(policy[name_end])) ++name_end;
      std::size_t value_begin = name_end;
      while (value_begin < end && is_ascii_whitespace(policy[value_begin])) ++value_begin;
      // The name is the first whitespace-free run and the value is the rest, so "script-src" alone
      // gives an empty value.
      directives.push_back(
          {policy.substr(begin, name_end - begin), policy.substr(value_begin, end - value_begin), end});
    }
    start = stop + 1;
  }
  return directives;
}

// Only the first directive of a name counts; later duplicates are ignored by the engine.
const Directive* first_named(const std::vector<Directive>& directives, std::string_view name) {
  for (const Directive& directive : directives) {
    if (equals_ascii_case_insensitive(directive.name, name)) return &directive;
  }
  return nullptr;
}

std::string joined(const std::vector<std::string>& sources) {
  std::string text;
  for (const std::string& source : sources) {
    if (!text.empty()) text += ' ';
    text += source;
  }
  return text;
}

}  // namespace

std::string policy_with_script_hashes(std::string_view policy, const std::vector<std::string>& hashes) {
  if (hashes.empty()) return std::string(policy);
  const std::vector<Directive> directives = parse_directives(policy);

  if (const Directive* script_src = first_named(directives, "script-src")) {
    // Inserting at the directive's trimmed end keeps its spacing. In "SCRIPT-SRC  'self' ;x" the
    // hashes go right after 'self', before " ;x".
    std::string result(policy.substr(0, script_src->end));
    result += ' ';
    result += joined(hashes);
    result += policy.substr(script_src->end);
    return result;
  }

  // Without script-src, scripts fall back to default-src, so the new script-src repeats those
  // sources; otherwise it would admit only the hashes.
  const Directive* default_src = first_named(directives, "default-src");
  // With neither directive scripts are unrestricted, so there is nothing to add hashes to.
  if (!default_src) return std::string(policy);

  std::size_t kept = policy.size();
  while (kept > 0 && (policy[kept - 1] == ';' || is_ascii_whitespace(policy[kept - 1]))) --kept;
  std::string result(policy.substr(0, kept));
  if (!result.empty()) result += "; ";
  result += "script-src ";
  if (!default_src->value.empty()) {
    result += default_src->value;
    result += ' ';
  }
  result += joined(hashes);
  return result;
}

}  // namespace shell
