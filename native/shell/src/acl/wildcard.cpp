#include "shell/acl.hpp"

namespace shell::acl::detail {

void Wildcard::add_byte(unsigned char byte) {
  Token token;
  token.accepted.set(byte);
  tokens_.push_back(token);
}

void Wildcard::add_byte_set(const std::bitset<256>& set) { tokens_.push_back(Token{set, false}); }

void Wildcard::add_any_run() { tokens_.push_back(Token{{}, true}); }

// Greedy matching that, on a mismatch, lets the most recent run swallow one more byte. Runs
// before it never need to grow again, so the cost stays at text length times pattern length.
bool Wildcard::matches(std::string_view text) const {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t token = 0;
  std::size_t at = 0;
  std::size_t run_token = kNone;
  std::size_t run_end = 0;
  while (at < text.size()) {
    if (token < tokens_.size() && tokens_[token].any_run) {
      run_token = token++;
      run_end = at;
    } else if (token < tokens_.size() && tokens_[token].accepted.test(static_cast<unsigned char>(text[at]))) {
      ++token;
      ++at;
    } else if (run_token != kNone) {
      token = run_token + 1;
      at = ++run_end;
    } else {
      return false;
    }
  }
  while (token < tokens_.size() && tokens_[token].any_run) ++token;
  return token == tokens_.size();
}

}  // namespace shell::acl::detail
