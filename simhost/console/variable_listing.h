// How the host shows a console variable, wherever it lists one (`cvarlist`,
// `simhost info`, the window's inspector): every text escaped, since a value
// or default may hold any bytes, and one spelling of bounds and persistence.
#pragma once

#include <string>

#include "console/console_variable.h"

namespace simhost {

struct VariableListing {
    std::string name;
    std::string value;
    std::string defaultValue;
    std::string bounds;       // ", min 1, max 10", or empty
    std::string persistence;  // "saved" or "not saved"
    std::string description;

    // "NAME = VALUE (default D, min 1, max 10, saved)"
    std::string line() const;
};

VariableListing listingOf(const ConsoleVariable& variable);

}  // namespace simhost
