// URL Standard, 4.4 URL parsing: the basic URL parser, without url, state override and
// encoding (nothing here offers setters, and every query is UTF-8). Comments number the steps
// as the Standard does; steps that apply only with a state override, and validation errors,
// which change no result, are left out. The states follow the Standard as it stood when the
// tests in testdata/ were taken; a later revision adds a step to the opaque path state for a
// space before "?" or "#", which this parser does not take.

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
    return pointer + 1 < static_cast<std::ptrdiff_t>(in_.size()) &&
           in_[static_cast<std::size_t>(pointer) + 1] == c;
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
  std::size_t find_path_segment_end(std::size_t from) const {
    return find_first_of(from, special_ ? "/\\?#" : "/?#");
  }

  const Url* base_;
  std::string storage_;
  std::string_view in_;
  Url url_;
  bool special_ = false;
};

// Basic URL parser, steps 1.3 and 3: strips leading and trailing C0 controls and spaces and
// removes tabs and newlines. Ill-formed UTF-8 becomes U+FFFD, as the input is a scalar value
// string.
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

// 4.2 URL miscellaneous: shorten a URL's path.
void Parser::shorten_path() {
  std::string& path = url_.path_;
  if (url_.scheme_ == "file" && has_single_segment(path) &&
      detail::is_normalized_windows_drive_letter(first_segment(path))) {
    return;
  }
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) path.resize(slash);
}

// Basic URL parser, steps 4 to 10.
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
        // 1.
        if (detail::is_ascii_alpha(c)) {
          buffer.push_back(detail::ascii_lower(static_cast<char>(c)));
          state = State::scheme;
        } else {  // 2.
          state = State::no_scheme;
          --p;
        }
        break;

      case State::scheme:
        // 1.
        if (detail::is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(detail::ascii_lower(static_cast<char>(c)));
        } else if (c == ':') {            // 2.
          set_scheme(std::move(buffer));  // 2.2
          buffer.clear();                 // 2.4
          if (url.scheme_ == "file") {    // 2.5
            state = State::file;
          } else if (special_ && base_ != nullptr && base_->scheme_ == url.scheme_) {  // 2.6
            state = State::special_relative_or_authority;
          } else if (special_) {  // 2.7
            state = State::special_authority_slashes;
          } else if (remaining_starts_with(p, '/')) {  // 2.8
            state = State::path_or_authority;
            ++p;
          } else {  // 2.9
            url.opaque_path_ = true;
            url.path_.clear();
            state = State::opaque_path;
          }
        } else {  // 3.
          buffer.clear();
          state = State::no_scheme;
          p = -1;  // start over from the first code point
        }
        break;

      case State::no_scheme:
        // 1.
        if (base_ == nullptr || (base_->opaque_path_ && c != '#')) return std::nullopt;
        if (base_->opaque_path_ && c == '#') {  // 2.
          set_scheme(base_->scheme_);
          url.path_ = base_->path_;
          url.opaque_path_ = true;
          url.query_ = base_->query_;
          url.fragment_.emplace();
          state = State::fragment;
        } else if (base_->scheme_ != "file") {  // 3.
          state = State::relative;
          --p;
        } else {  // 4.
          state = State::file;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        // 1.
        if (c == '/' && remaining_starts_with(p, '/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {  // 2.
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        // 1.
        if (c == '/') {
          state = State::authority;
        } else {  // 2.
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        set_scheme(base_->scheme_);                 // 2.
        if (c == '/' || (special_ && c == '\\')) {  // 3. and 4.
          state = State::relative_slash;
        } else {  // 5.
          url.username_ = base_->username_;
          url.password_ = base_->password_;
          url.host_ = base_->host_;
          url.port_ = base_->port_;
          url.path_ = base_->path_;
          url.query_ = base_->query_;
          if (c == '?') {  // 5.2
            url.query_.emplace();
            state = State::query;
          } else if (c == '#') {  // 5.3
            url.fragment_.emplace();
            state = State::fragment;
          } else if (c != kEof) {  // 5.4
            url.query_.reset();
            shorten_path();
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        // 1.
        if (special_ && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {  // 2.
          state = State::authority;
        } else {  // 3.
          url.username_ = base_->username_;
          url.password_ = base_->password_;
          url.host_ = base_->host_;
          url.port_ = base_->port_;
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        // 1. and 2. both go on in the same state.
        state = State::special_authority_ignore_slashes;
        if (c == '/' && remaining_starts_with(p, '/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::special_authority_ignore_slashes:
        // 1.; 2. is a validation error alone.
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority: {
        // Steps 1 to 3 run over the whole authority at once: its end is the first '/', '?',
        // '#' (or '\\' when special), where step 2 ends it; the userinfo is everything before
        // its last '@'. Each earlier '@' is encoded as "%40", as step 1.2 prepends it, and the
        // first ':' separates username from password (step 1.4.1).
        std::size_t end = static_cast<std::size_t>(p);
        while (end < in_.size() && !is_authority_end(in_[end])) ++end;
        const std::string_view authority =
            in_.substr(static_cast<std::size_t>(p), end - static_cast<std::size_t>(p));
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
          if (at + 1 == authority.size()) return std::nullopt;  // 2.1: credentials but no host
          const std::string_view userinfo = authority.substr(0, at);
          const std::size_t colon = userinfo.find(':');
          detail::percent_encode(url.username_, userinfo.substr(0, colon), EncodeSet::userinfo);
          if (colon != std::string_view::npos) {
            detail::percent_encode(url.password_, userinfo.substr(colon + 1), EncodeSet::userinfo);
          }
          p += static_cast<std::ptrdiff_t>(at) + 1;
        }
        // 2.2
        state = State::host;
        --p;
        break;
      }

      case State::host:
        if (c == ':' && !inside_brackets) {                   // 2.
          if (buffer.empty()) return std::nullopt;            // 2.1
          auto host = detail::parse_host(buffer, !special_);  // 2.3
          if (!host) return std::nullopt;                     // 2.4
          url.host_ = std::move(*host);                       // 2.5
          buffer.clear();
          state = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {  // 3.
          --p;
          if (special_ && buffer.empty()) return std::nullopt;  // 3.1
          auto host = detail::parse_host(buffer, !special_);    // 3.3
          if (!host) return std::nullopt;                       // 3.4
          url.host_ = std::move(*host);                         // 3.5
          buffer.clear();
          state = State::path_start;
        } else {  // 4.
          // Steps 4.1 to 4.3 over the run up to the next ':' outside brackets or the end of
          // the host.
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
        // 1.
        if (detail::is_ascii_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {  // 2.
          if (!buffer.empty()) {  // 2.1: 2.1.1 and 2.1.2 at once
            std::uint32_t port = 0;
            for (const char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return std::nullopt;
            }
            const auto value = static_cast<std::uint16_t>(port);
            if (default_port(url.scheme_) == value) {  // 2.1.3
              url.port_.reset();
            } else {
              url.port_ = value;
            }
            buffer.clear();  // 2.1.4
          }
          state = State::path_start;  // 2.3
          --p;
        } else {  // 3.
          return std::nullopt;
        }
        break;

      case State::file:
        set_scheme("file");           // 1.
        url.host_.emplace();          // 2.
        if (c == '/' || c == '\\') {  // 3.
          state = State::file_slash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {  // 4.
          url.host_ = base_->host_;                                 // 4.1
          url.path_ = base_->path_;
          url.query_ = base_->query_;
          if (c == '?') {  // 4.2
            url.query_.emplace();
            state = State::query;
          } else if (c == '#') {  // 4.3
            url.fragment_.emplace();
            state = State::fragment;
          } else if (c != kEof) {                                      // 4.4
            url.query_.reset();                                        // 4.4.1
            if (!detail::starts_with_windows_drive_letter(from(p))) {  // 4.4.2
              shorten_path();
            } else {  // 4.4.3
              url.path_.clear();
            }
            state = State::path;  // 4.4.4
            --p;
          }
        } else {  // 5.
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {  // 1.
          state = State::file_host;
        } else {                                               // 2.
          if (base_ != nullptr && base_->scheme_ == "file") {  // 2.1
            url.host_ = base_->host_;                          // 2.1.1
            const std::string_view base_first = first_segment(base_->path_);
            // 2.1.2
            if (!detail::starts_with_windows_drive_letter(from(p)) && !base_->path_.empty() &&
                detail::is_normalized_windows_drive_letter(base_first)) {
              url.path_ += '/';
              url.path_ += base_first;
            }
          }
          state = State::path;  // 2.2
          --p;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {  // 1.
          --p;
          if (detail::is_windows_drive_letter(buffer)) {  // 1.1
            // The drive letter quirk: buffer is not reset and becomes the first path segment.
            state = State::path;
          } else if (buffer.empty()) {                                                        // 1.2
            url.host_.emplace();                                                              // 1.2.1
            state = State::path_start;                                                        // 1.2.3
          } else {                                                                            // 1.3
            auto host = detail::parse_host(buffer, !special_);                                // 1.3.1
            if (!host) return std::nullopt;                                                   // 1.3.2
            if (host->kind == HostKind::domain && host->text == "localhost") host.emplace();  // 1.3.3
            url.host_ = std::move(*host);                                                     // 1.3.4
            buffer.clear();                                                                   // 1.3.6
            state = State::path_start;
          }
        } else {  // 2.
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::path_start:
        if (special_) {                    // 1.
          state = State::path;             // 1.2
          if (c != '/' && c != '\\') --p;  // 1.3
        } else if (c == '?') {             // 2.
          url.query_.emplace();
          state = State::query;
        } else if (c == '#') {  // 3.
          url.fragment_.emplace();
          state = State::fragment;
        } else if (c != kEof) {  // 4.
          state = State::path;
          if (c != '/') --p;
        }
        break;

      case State::path:
        if (c == kEof || c == '/' || (special_ && c == '\\') || c == '?' || c == '#') {  // 1.
          const bool slash = c == '/' || (special_ && c == '\\');
          if (is_double_dot_segment(buffer)) {         // 1.2
            shorten_path();                            // 1.2.1
            if (!slash) url.path_ += '/';              // 1.2.2
          } else if (is_single_dot_segment(buffer)) {  // 1.3
            if (!slash) url.path_ += '/';
          } else {  // 1.4
            if (url.scheme_ == "file" && url.path_.empty() && detail::is_windows_drive_letter(buffer)) {
              buffer[1] = ':';  // 1.4.1
            }
            url.path_ += '/';  // 1.4.2
            url.path_ += buffer;
          }
          buffer.clear();  // 1.5
          if (c == '?') {  // 1.6
            url.query_.emplace();
            state = State::query;
          } else if (c == '#') {  // 1.7
            url.fragment_.emplace();
            state = State::fragment;
          }
        } else {  // 2.: step 2.3 over the run up to the segment's end
          const std::size_t q = find_path_segment_end(static_cast<std::size_t>(p));
          detail::percent_encode(buffer,
                                 in_.substr(static_cast<std::size_t>(p), q - static_cast<std::size_t>(p)),
                                 EncodeSet::path);
          p = static_cast<std::ptrdiff_t>(q) - 1;
        }
        break;

      case State::opaque_path:
        if (c == '?') {  // 1.
          url.query_.emplace();
          state = State::query;
        } else if (c == '#') {  // 2.
          url.fragment_.emplace();
          state = State::fragment;
        } else if (c != kEof) {  // 3.: step 3.3 over the run up to "?" or "#"
          const std::size_t q = find_first_of(static_cast<std::size_t>(p), "?#");
          detail::percent_encode(url.path_,
                                 in_.substr(static_cast<std::size_t>(p), q - static_cast<std::size_t>(p)),
                                 EncodeSet::c0_control);
          p = static_cast<std::ptrdiff_t>(q) - 1;
        }
        break;

      case State::query:
        // Step 2 encodes the buffer once "#" or the end comes; in UTF-8 (step 1 keeps it),
        // encoding the run up to "#" as it comes gives the same.
        if (c == '#') {  // 3.
          url.fragment_.emplace();
          state = State::fragment;
        } else if (c != kEof) {  // 4.: step 4.3 over the run up to "#"
          const std::size_t q = find_first_of(static_cast<std::size_t>(p), "#");
          detail::percent_encode(*url.query_,
                                 in_.substr(static_cast<std::size_t>(p), q - static_cast<std::size_t>(p)),
                                 special_ ? EncodeSet::special_query : EncodeSet::query);
          p = static_cast<std::ptrdiff_t>(q) - 1;
        }
        break;

      case State::fragment:
        // 1.: step 1.3 over the rest of the input.
        if (c != kEof) {
          detail::percent_encode(*url.fragment_, in_.substr(static_cast<std::size_t>(p)),
                                 EncodeSet::fragment);
          p = n - 1;
        }
        break;
    }
    // 9.
    if (p >= n) break;
    ++p;
  }

  // 10.
  url.reserialize();
  return std::move(url);
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) { return Parser(input, base).run(); }

}  // namespace shell::url
