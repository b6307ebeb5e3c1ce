// Format-and-log through the process-wide console handle. The format uses {}
// fields; a malformed one throws fmt::format_error to the caller. Pass outside
// text as an argument to "{}", never as the format itself.
#pragma once

#include <string_view>

#include <fmt/format.h>

#include "plugin/Padwatch.h"

template <typename... Args>
void logMessage(std::string_view format, Args&&... args) {
    globalVarManager->log(fmt::vformat(format, fmt::make_format_args(args...)));
}
