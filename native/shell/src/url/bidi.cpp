/*
 * Splits the domain at each '.', turns every label into a vector of ICU direction classes, and
 * judges each label by the class-based rule sets below. Ill-formed UTF-8 counts as ON.
 */
#include "bidi.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

namespace shell::url::detail {
namespace {

bool is_rtl_class(UCharDirection d) {
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER;
}

std::vector<UCharDirection> classes_of(std::string_view label) {
  std::vector<UCharDirection> classes;
  const auto* s = reinterpret_cast<const std::uint8_t*>(label.data());
  const auto length = static_cast<int32_t>(label.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    // U8_NEXT yields a negative c for an ill-formed sequence; ON is allowed by both rule sets, so
    // the label is judged by its other characters.
    classes.push_back(c < 0 ? U_OTHER_NEUTRAL : u_charDirection(c));
  }
  return classes;
}

// The class of the last character that is not NSM, or NSM when there is none.
UCharDirection last_non_nsm(const std::vector<UCharDirection>& classes) {
  // For R, NSM, NSM this returns R; for a label of only NSMs it returns NSM, which rules 3 and 6
  // both reject.
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    if (*it != U_DIR_NON_SPACING_MARK) return *it;
  }
  return U_DIR_NON_SPACING_MARK;
}

// classes is never empty because passes_bidi_rule skips empty labels, so front() is defined. A
// label with only AN as its RTL class still comes here and fails rule 1.
bool passes_rtl_rules(const std::vector<UCharDirection>& classes) {
  // 1. Starts with R or AL.
  if (classes.front() != U_RIGHT_TO_LEFT && classes.front() != U_RIGHT_TO_LEFT_ARABIC) return false;
  // 2. Only R, AL, AN, EN, ES, CS, ET, ON, BN, NSM.
  bool has_en = false;
  bool has_an = false;
  for (const UCharDirection d : classes) {
    switch (d) {
      case U_EUROPEAN_NUMBER:
        has_en = true;
        break;
      case U_ARABIC_NUMBER:
        has_an = true;
        break;
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_EUROPEAN_NUMBER_SEPARATOR:
      case U_COMMON_NUMBER_SEPARATOR:
      case U_EUROPEAN_NUMBER_TERMINATOR:
      case U_OTHER_NEUTRAL:
      case U_BOUNDARY_NEUTRAL:
      case U_DIR_NON_SPACING_MARK:
        break;
      default:
        return false;
    }
  }
  // 3. Ends with R, AL, EN or AN, then NSMs.
  const UCharDirection last = last_non_nsm(classes);
  // R, EN, NSM ends with EN and passes; R, ON ends with ON and fails.
  if (last != U_RIGHT_TO_LEFT && last != U_RIGHT_TO_LEFT_ARABIC && last != U_EUROPEAN_NUMBER &&
      last != U_ARABIC_NUMBER) {
    return false;
  }
  // 4. Not both EN and AN.
  return !(has_en && has_an);
}

bool passes_ltr_rules(const std::vector<UCharDirection>& classes) {
  // 5. Only L, EN, ES, CS, ET, ON, BN, NSM.
  for (const UCharDirection d : classes) {
    switch (d) {
      case U_LEFT_TO_RIGHT:
      case U_EUROPEAN_NUMBER:
      case U_EUROPEAN_NUMBER_SEPARATOR:
      case U_COMMON_NUMBER_SEPARATOR:
      case U_EUROPEAN_NUMBER_TERMINATOR:
      case U_OTHER_NEUTRAL:
      case U_BOUNDARY_NEUTRAL:
      case U_DIR_NON_SPACING_MARK:
        break;
      default:
        return false;
    }
  }
  // 6. Ends with L or EN, then NSMs.
  const UCharDirection last = last_non_nsm(classes);
  return last == U_LEFT_TO_RIGHT || last == U_EUROPEAN_NUMBER;
}

}  // namespace

// An empty domain or a trailing '.' yields an empty label, and "a..b" gives one for the gap.
bool passes_bidi_rule(std::string_view domain) {
  std::vector<std::vector<UCharDirection>> labels;
  bool bidi_domain = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = domain.find('.', start);
    const std::string_view label =
        domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    labels.push_back(classes_of(label));
    for (const UCharDirection d : labels.back()) bidi_domain = bidi_domain || is_rtl_class(d);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // When no label has R, AL or AN, no label is tested.
  if (!bidi_domain) return true;
  for (const auto& classes : labels) {
    if (classes.empty()) continue;
    bool rtl = false;
    for (const UCharDirection d : classes) rtl = rtl || is_rtl_class(d);
    // In a Bidi domain the label "abc" has no RTL class, goes to rules 5 and 6, ends in L and
    // passes.
    if (!(rtl ? passes_rtl_rules(classes) : passes_ltr_rules(classes))) return false;
  }
  return true;
}

}  // namespace shell::url::detail
