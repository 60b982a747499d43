/*
 * Extracts, in document order, the bodies of script elements that have no src attribute, by
 * hopping from one "<" to the next. inline_scripts skips comments and matches "<script"
 * case-insensitively. read_start_tag then walks the attributes to find where the start tag ends
 * and whether src appears. find_end_tag locates the following "</script", and the text between the
 * two is given parser line ends.
 */
#include "inline_scripts.hpp"

namespace embed {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Only the text is lowered, so `lowercase` must already be lowercase; callers keep `at` at most
// text.size(), so the subtraction cannot wrap.
bool starts_with_ci(std::string_view text, std::size_t at, std::string_view lowercase) {
  if (text.size() - at < lowercase.size()) return false;
  for (std::size_t i = 0; i < lowercase.size(); ++i) {
    if (ascii_lower(text[at + i]) != lowercase[i]) return false;
  }
  return true;
}

// A tag name ends at whitespace, "/" or ">" (or the end of the text).
bool is_tag_at(std::string_view html, std::size_t at, std::string_view lowercase_tag) {
  if (!starts_with_ci(html, at, lowercase_tag)) return false;
  const std::size_t after = at + lowercase_tag.size();
  return after == html.size() || is_space(html[after]) || html[after] == '/' || html[after] == '>';
}

struct StartTag {
  bool has_src = false;
  std::size_t end = 0;  // just past the closing ">", or the text's size
};

// Reads the attributes of a start tag from `at`, just after its name.
StartTag read_start_tag(std::string_view html, std::size_t at) {
  StartTag tag;
  std::size_t i = at;
  while (i < html.size()) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) break;
    if (html[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    std::string name;
    while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '>' &&
           (html[i] != '=' || name.empty())) {
      name.push_back(ascii_lower(html[i++]));
    }
    // Any attribute named src, in any case and with or without a value, marks the tag; `<script
    // SRC>` counts.
    if (name == "src") tag.has_src = true;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const std::size_t close = html.find(html[i], i + 1);
        // An unclosed quote runs to the end of the text, so the tag ends at html.size() and the
        // body is empty.
        i = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
      }
    }
  }
  // Reached only when no ">" closes the tag.
  tag.end = html.size();
  return tag;
}

std::size_t find_end_tag(std::string_view html, std::size_t from) {
  // The name must be followed by whitespace, "/", ">" or the end, so "</scripts>" is passed over.
  for (std::size_t at = html.find('<', from); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (at + 1 < html.size() && html[at + 1] == '/' && is_tag_at(html, at + 2, "script")) {
      return at;
    }
  }
  // With no end tag, the body runs to the end of the text.
  return html.size();
}

std::string with_parser_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out.push_back(text[i]);
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out.push_back('\n');
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> scripts;
  std::size_t at = html.find('<');
  while (at != std::string_view::npos) {
    if (starts_with_ci(html, at, "<!--")) {
      // The search starts past "<!--", so "<!-->" is not closed by its own dashes.
      const std::size_t close = html.find("-->", at + 4);
      // An unclosed comment hides the rest of the document, so scanning stops.
      if (close == std::string_view::npos) break;
      at = html.find('<', close + 3);
      continue;
    }
    if (!is_tag_at(html, at + 1, "script")) {
      at = html.find('<', at + 1);
      continue;
    }
    // 6 is the length of "script"; the attributes begin right after it.
    const StartTag tag = read_start_tag(html, at + 1 + 6);
    const std::size_t end = find_end_tag(html, tag.end);
    // A script with src still moves the scan past its end tag; only its body is left out.
    if (!tag.has_src) scripts.push_back(with_parser_line_ends(html.substr(tag.end, end - tag.end)));
    // With no end tag, end equals html.size(), and find from beyond the size returns npos, which
    // ends the loop.
    at = html.find('<', end + 1);
  }
  return scripts;
}

}  // namespace embed
