// Checks every command's options share: a number within bounds, a file name that is not empty.
#pragma once

#include <string>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

namespace simhost {

// A number within [min, max]; NaN, infinities and text are refused as well.
inline CLI::Validator within(double min, double max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            double value = 0.0;
            if (!CLI::detail::lexical_cast(text, value) || !(value >= min && value <= max)) {
                return fmt::format("expected a number from {:g} to {:g}, found '{}'", min, max, text);
            }
            return {};
        },
        fmt::format("NUMBER in [{:g} - {:g}]", min, max));
}

// A file or folder name: an empty one would silently mean "none".
inline CLI::Validator aPath() {
    return CLI::Validator(
        [](std::string& text) -> std::string { return text.empty() ? "expected a file name, found an empty one" : ""; },
        "PATH");
}

}  // namespace simhost
