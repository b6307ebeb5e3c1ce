// Text inside XML and HTML reports: only characters XML 1.0 allows, whatever
// the bytes were (a case's output, a file name that is not UTF-8). The five
// markup characters are escaped; bytes that are not UTF-8 and characters XML
// cannot hold (control characters, U+FFFE, U+FFFF) become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace simhost {

// For element content.
std::string markupText(std::string_view text);
// For an attribute's value: also newlines, tabs and carriage returns as character references,
// which a parser would otherwise turn into spaces.
std::string markupAttribute(std::string_view text);

}  // namespace simhost
