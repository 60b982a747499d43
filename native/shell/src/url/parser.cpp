// The basic URL parser's state machine (without state override: nothing here offers setters).

#include <cstddef>

#include "ascii.hpp"
#include "host.hpp"
#include "percent_encoding.hpp"
#include "shell/url.hpp"
#include "utf8.hpp"

namespace shell::url {

using detail::EncodeSet;

namespace {

bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

bool is_single_dot_segment(std::string_view s) { return s == "." || detail::ascii_iequals(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || detail::ascii_iequals(s, ".%2e") || detail::ascii_iequals(s, "%2e.") ||
         detail::ascii_iequals(s, "%2e%2e");
}

// The path of a URL without an opaque path is kept serialised: "" is the empty list, and
// every segment is preceded by '/', so "/" is « "" » and "/a/b" is « "a", "b" ». Segments
// never contain '/', which makes this exact.
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  const std::size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

bool has_single_segment(std::string_view path) {
  return !path.empty() && path.find('/', 1) == std::string_view::npos;
}

}  // namespace

class Parser {
 public:
  Parser(std::string_view input, const Url* base) : base_(base) { prepare(input); }

  std::optional<Url> run();

 private:
  enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
  };

  static constexpr int kEof = -1;

  void prepare(std::string_view input);
  bool remaining_starts_with(std::ptrdiff_t pointer, char c) const {
    return pointer + 1 < static_cast<std::ptrdiff_t>(in_.size()) && in_[static_cast<std::size_t>(pointer) + 1] == c;
  }
  std::string_view from(std::ptrdiff_t pointer) const {
    return in_.substr(std::min(static_cast<std::size_t>(pointer), in_.size()));
  }
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = is_special_scheme(url_.scheme_);
  }
  void shorten_path();
  // '/', '?', '#', or '\\' when special: where the authority, host and port end.
  bool is_authority_end(char c) const { return c == '/' || c == '?' || c == '#' || (special_ && c == '\\'); }
  // The index of the first of `chars` at or after `from`, or the input's length.
  std::size_t find_first_of(std::size_t from, const char* chars) const {
    const std::size_t q = in_.find_first_of(chars, from);
    return q == std::string_view::npos ? in_.size() : q;
  }
  // Where the path segment at `from` ends: '/', '?', '#', '\\' when special, or the end.
  std::size_t find_path_segment_end(std::size_t from) const { return find_first_of(from, special_ ? "/\\?#" : "/?#"); }

  const Url* base_;
  std::string storage_;
  std::string_view in_;
  Url url_;
  bool special_ = false;
};

// Strips leading and trailing C0 controls and spaces, removes tabs and newlines, and turns
// ill-formed UTF-8 into U+FFFD so that the state machine sees scalar values.
void Parser::prepare(std::string_view input) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  bool plain = true;  // no tab or newline, and ASCII (so valid UTF-8): nothing to do
  for (const char c : input) {
    if (is_tab_or_newline(c) || static_cast<unsigned char>(c) >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) {
    in_ = input;
    return;
  }
  bool clean = true;
  for (const char c : input) {
    if (is_tab_or_newline(c)) {
      clean = false;
      break;
    }
  }
  if (!clean) {
    storage_.reserve(input.size());
    for (const char c : input) {
      if (!is_tab_or_newline(c)) storage_.push_back(c);
    }
    input = storage_;
  }
  if (!detail::is_valid_utf8(input)) {
    storage_ = detail::replace_invalid_utf8(input);
    input = storage_;
  }
  in_ = input;
}

void Parser::shorten_path() {
  std::string& path = url_.path_;
  if (url_.scheme_ == "file" && has_single_segment(path) &&
      detail::is_normalized_windows_drive_letter(first_segment(path))) {
    return;
  }
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) path.resize(slash);
}

std::optional<Url> Parser::run() {
  Url& url = url_;
  std::string buffer;
  bool inside_brackets = false;
  State state = State::scheme_start;
  const auto n = static_cast<std::ptrdiff_t>(in_.size());
  std::ptrdiff_t p = 0;

  for (;;) {
    const int c = p < n ? static_cast<unsigned char>(in_[static_cast<std::size_t>(p)]) : kEof;
    switch (state) {
      case State::scheme_start:
        if (detail::is_ascii_alpha(c)) {
          buffer.push_back(detail::ascii_lower(static_cast<char>(c)));
          state = State::scheme;
        } else {
          state = State::no_scheme;
          --p;
        }
        break;

      case State::scheme:
        if (detail::is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(detail::ascii_lower(static_cast<char>(c)));
        } else if (c == ':') {
          set_scheme(std::move(buffer));
          buffer.clear();
          if (url.scheme_ == "file") {
            state = State::file;
          } else if (special_ && base_ != nullptr && base_->scheme_ == url.scheme_) {
            state = State::special_relative_or_authority;
          } else if (special_) {
            state = State::special_authority_slashes;
          } else if (remaining_starts_with(p, '/')) {
            state = State::path_or_authority;
            ++p;
          } else {
            url.opaque_path_ = true;
            url.path_.clear();
            state = State::opaque_path;
          }
        } else {
          buffer.clear();
          state = State::no_scheme;
          p = -1;  // start over from the first code point
        }
        break;

      case State::no_scheme:
        if (base_ == nullptr || (base_->opaque_path_ && c != '#')) return std::nullopt;
        if (base_->opaque_path_ && c == '#') {
          set_scheme(base_->scheme_);
          url.path_ = base_->path_;
          url.opaque_path_ = true;
          url.query_ = base_->query_;
          url.fragment_.emplace();
          state = State::fragment;
        } else if (base_->scheme_ != "file") {
          state = State::relative;
          --p;
        } else {
          state = State::file;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && remaining_starts_with(p, '/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        set_scheme(base_->scheme_);
        if (c == '/' || (special_ && c == '\\')) {
          state = State::relative_slash;
        } else {
          url.username_ = base_->username_;
          url.password_ = base_->password_;
          url.host_ = base_->host_;
          url.port_ = base_->port_;
          url.path_ = base_->path_;
          url.query_ = base_->query_;
          if (c == '?') {
            url.query_.emplace();
            state = State::query;
          } else if (c == '#') {
            url.fragment_.emplace();
            state = State::fragment;
          } else if (c != kEof) {
            url.query_.reset();
            shorten_path();
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        if (special_ && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          url.username_ = base_->username_;
          url.password_ = base_->password_;
          url.host_ = base_->host_;
          url.port_ = base_->port_;
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        if (c == '/' && remaining_starts_with(p, '/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority: {
        // The authority state, run over the whole authority at once: its end is the first
        // '/', '?', '#' (or '\\' when special); the userinfo is everything before its last
        // '@'. Each earlier '@' is encoded as "%40", as the state's "prepend %40" does, and the
        // first ':' separates username from password.
        std::size_t end = static_cast<std::size_t>(p);
        while (end < in_.size() && !is_authority_end(in_[end])) ++end;
        const std::string_view authority = in_.substr(static_cast<std::size_t>(p), end - static_cast<std::size_t>(p));
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
          if (at + 1 == authority.size()) return std::nullopt;  // credentials but no host
          const std::string_view userinfo = authority.substr(0, at);
          const std::size_t colon = userinfo.find(':');
          detail::percent_encode(url.username_, userinfo.substr(0, colon), EncodeSet::userinfo);
          if (colon != std::string_view::npos) {
            detail::percent_encode(url.password_, userinfo.substr(colon + 1), EncodeSet::userinfo);
          }
          p += static_cast<std::ptrdiff_t>(at) + 1;
        }
        state = State::host;
        --p;
        break;
      }

      case State::host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          auto host = detail::parse_host(buffer, !special_);
          if (!host) return std::nullopt;
          url.host_ = std::move(*host);
          buffer.clear();
          state = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
          --p;
          if (special_ && buffer.empty()) return std::nullopt;
          auto host = detail::parse_host(buffer, !special_);
          if (!host) return std::nullopt;
          url.host_ = std::move(*host);
          buffer.clear();
          state = State::path_start;
        } else {
          // Take the run up to the next ':' outside brackets or the end of the host.
          std::size_t q = static_cast<std::size_t>(p);
          for (; q < in_.size(); ++q) {
            const char h = in_[q];
            if ((h == ':' && !inside_brackets) || is_authority_end(h)) break;
            if (h == '[') inside_brackets = true;
            if (h == ']') inside_brackets = false;
          }
          buffer.append(in_.substr(static_cast<std::size_t>(p), q - static_cast<std::size_t>(p)));
          p = static_cast<std::ptrdiff_t>(q) - 1;
        }
        break;

      case State::port:
        if (detail::is_ascii_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (const char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return std::nullopt;
            }
            const auto value = static_cast<std::uint16_t>(port);
            if (default_port(url.scheme_) == value) {
              url.port_.reset();
            } else {
              url.port_ = value;
            }
            buffer.clear();
          }
          state = State::path_start;
          --p;
        } else {
          return std::nullopt;
        }
        break;

      case State::file:
        set_scheme("file");
        url.host_.emplace();
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
          url.host_ = base_->host_;
          url.path_ = base_->path_;
          url.query_ = base_->query_;
          if (c == '?') {
            url.query_.emplace();
            state = State::query;
          } else if (c == '#') {
            url.fragment_.emplace();
            state = State::fragment;
          } else if (c != kEof) {
            url.query_.reset();
            if (!detail::starts_with_windows_drive_letter(from(p))) {
              shorten_path();
            } else {
              url.path_.clear();
            }
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base_ != nullptr && base_->scheme_ == "file") {
            url.host_ = base_->host_;
            const std::string_view base_first = first_segment(base_->path_);
            if (!detail::starts_with_windows_drive_letter(from(p)) && !base_->path_.empty() &&
                detail::is_normalized_windows_drive_letter(base_first)) {
              url.path_ += '/';
              url.path_ += base_first;
            }
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (detail::is_windows_drive_letter(buffer)) {
            // The drive letter quirk: buffer is not reset and becomes the first path segment.
            state = State::path;
          } else if (buffer.empty()) {
            url.host_.emplace();
            state = State::path_start;
          } else {
            auto host = detail::parse_host(buffer, !special_);
            if (!host) return std::nullopt;
            if (host->kind == HostKind::domain && host->text == "localhost") host.emplace();
            url.host_ = std::move(*host);
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::path_start:
        if (special_) {
          state = State::path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query_.emplace();
          state = State::query;
        } else if (c == '#') {
          url.fragment_.emplace();
          state = State::fragment;
        } else if (c != kEof) {
          state = State::path;
          if (c != '/') --p;
        }
        break;

      case State::path:
        if (c == kEof || c == '/' || (special_ && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special_ && c == '\\');
          if (is_double_dot_segment(buffer)) {
            shorten_path();
            if (!slash) url.path_ += '/';
          } else if (is_single_dot_segment(buffer)) {
            if (!slash) url.path_ += '/';
          } else {
            if (url.scheme_ == "file" && url.path_.empty() && detail::is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url.path_ += '/';
            url.path_ += buffer;
          }
          buffer.clear();
          if (c == '?') {
            url.query_.emplace();
            state = State::query;
          } else if (c == '#') {
            url.fragment_.emplace();
            state = State::fragment;
          }
        } else {
          const std::size_t q = find_path_segment_end(static_cast<std::size_t>(p));
          detail::percent_encode(buffer, in_.substr(static_cast<std::size_t>(p), q - static_cast<std::size_t>(p)),
                                 EncodeSet::path);
          p = static_cast<std::ptrdiff_t>(q) - 1;
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          url.query_.emplace();
          state = State::query;
        } else if (c == '#') {
          url.fragment_.emplace();
          state = State::fragment;
        } else if (c != kEof) {
          const std::size_t q = find_first_of(static_cast<std::size_t>(p), "?#");
          detail::percent_encode(url.path_, in_.substr(static_cast<std::size_t>(p), q - static_cast<std::size_t>(p)),
                                 EncodeSet::c0_control);
          p = static_cast<std::ptrdiff_t>(q) - 1;
        }
        break;

      case State::query:
        // Encoding the run up to '#' as it comes is the same as encoding the buffer at the end.
        if (c == '#') {
          url.fragment_.emplace();
          state = State::fragment;
        } else if (c != kEof) {
          const std::size_t q = find_first_of(static_cast<std::size_t>(p), "#");
          detail::percent_encode(*url.query_, in_.substr(static_cast<std::size_t>(p), q - static_cast<std::size_t>(p)),
                                 special_ ? EncodeSet::special_query : EncodeSet::query);
          p = static_cast<std::ptrdiff_t>(q) - 1;
        }
        break;

      case State::fragment:
        if (c != kEof) {
          detail::percent_encode(*url.fragment_, in_.substr(static_cast<std::size_t>(p)), EncodeSet::fragment);
          p = n - 1;
        }
        break;
    }
    if (p >= n) break;
    ++p;
  }

  url.reserialize();
  return std::move(url);
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  return Parser(input, base).run();
}

}  // namespace shell::url
