/*
 * Builds the escaped display fields of a variable and joins them into one line.
 */
#include "console/variable_listing.h"

#include <fmt/format.h>

#include "input/echo.h"

namespace simhost {

std::string VariableListing::line() const {
    return fmt::format("{} = {} (default {}{}, {})", name, value, defaultValue, bounds, persistence);
}

// Bounds use fmt's default float spelling: min 0.5 and max 2 give ", min 0.5, max 2".
VariableListing listingOf(const ConsoleVariable& variable) {
    const auto& d = variable.definition();
    std::string bounds;
    if (d.hasMin) bounds += fmt::format(", min {}", d.min);
    if (d.hasMax) bounds += fmt::format(", max {}", d.max);
    return VariableListing{variable.name(), echoed(variable.text()),           echoed(d.defaultValue),
                           bounds,          d.persist ? "saved" : "not saved", echoed(d.description)};
}

}  // namespace simhost
