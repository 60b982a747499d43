#pragma once
// Loading the WPT URL test data for the data-driven tests (header only: test code).

#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace shell::url::testing {

// The files hold JavaScript strings, and a few hold lone surrogates ("\uD800"), which the URL
// constructor receives as U+FFFD (USVString conversion). UTF-8 cannot carry a lone surrogate,
// so the loader makes that conversion on the escapes before parsing the JSON.
inline std::string replace_lone_surrogate_escapes(const std::string& text) {
  auto escape_at = [&text](std::size_t i) -> int {  // the \uXXXX value at i, or -1
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    int value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      const int c = static_cast<unsigned char>(text[k]);
      if (!std::isxdigit(c)) return -1;
      value = value * 16 + (std::isdigit(c) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    return value;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    const int value = escape_at(i);
    if (value < 0) {  // another escape: copy it whole so "\\u" is not misread
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    if (value >= 0xD800 && value <= 0xDBFF) {
      const int low = escape_at(i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
      out += "\\uFFFD";
    } else if (value >= 0xDC00 && value <= 0xDFFF) {
      out += "\\uFFFD";
    } else {
      out.append(text, i, 6);
    }
    i += 6;
  }
  return out;
}

inline nlohmann::json load_testdata(const std::string& file_name) {
  const std::string path = std::string(URL_TESTDATA_DIR) + "/" + file_name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogate_escapes(text.str()));
}

// A GoogleTest name for case `index`: its position in the file and the input's letters and
// digits, so that a failure names the case.
inline std::string case_name(std::size_t index, const std::string& input) {
  std::string name = "n" + std::to_string(index);
  if (!input.empty()) name += '_';
  std::size_t kept = 0;
  for (const char c : input) {
    if (kept == 48) break;
    const auto u = static_cast<unsigned char>(c);
    name += (u < 0x80 && std::isalnum(u)) ? c : '_';
    ++kept;
  }
  return name;
}

}  // namespace shell::url::testing
