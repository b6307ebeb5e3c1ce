// Format-and-log through the process-wide console handle. The format uses {}
// fields; a malformed one throws fmt::format_error to the caller. Pass outside
// text as an argument to "{}", never as the format itself.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "plugin/Padwatch.h"

template <typename... Args>
void logMessage(std::string_view format, Args&&... args) {
    globalVarManager->log(fmt::vformat(format, fmt::make_format_args(args...)));
}

// A format with no arguments and no braces is its own text: it goes to the console as it is.
inline void logMessage(std::string format) {
    if (std::any_of(format.begin(), format.end(), [](char c) { return c == '{' || c == '}'; })) {
        globalVarManager->log(fmt::vformat(format, fmt::make_format_args()));
        return;
    }
    globalVarManager->log(std::move(format));
}
