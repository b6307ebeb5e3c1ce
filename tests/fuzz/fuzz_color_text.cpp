// Fuzzes colour text: what parses formats back to text that parses to the same colour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/color_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = simhost::parseColorText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    const auto again = simhost::parseColorText(simhost::formatColorText(*parsed));
    if (!again || again->R != parsed->R || again->G != parsed->G || again->B != parsed->B || again->A != parsed->A) {
        std::abort();
    }
    return 0;
}
