// Text inside XML and HTML reports: the five markup characters escaped, and
// control bytes, which XML 1.0 cannot hold at all, shown as '?'.
#pragma once

#include <string>

namespace simhost {

std::string markupText(const std::string& text);

}  // namespace simhost
