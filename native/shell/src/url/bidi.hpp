#pragma once
// The Bidi rule of RFC 5893 for UTS #46's CheckBidi.

#include <string_view>

namespace shell::url::detail {

// Whether the domain (UTF-8 labels after UTS #46 mapping, separated by '.') passes CheckBidi:
// a domain with no character of Bidi class R, AL or AN is not a Bidi domain name and passes.
// In a Bidi domain name every RTL label (one with an R, AL or AN character, RFC 5893 1.4)
// must satisfy rules 1-4 and every other (LTR) label rules 5 and 6.
//
// ICU 72 also holds LTR labels to rule 1 (the first character must be L), which rejects the
// label "1" of "1.\u064A"; the URL Standard's data (toascii.json) accepts that domain, so
// rule 1 only decides the direction of RTL labels here.
bool passes_bidi_rule(std::string_view domain);

}  // namespace shell::url::detail
