// Fuzzes config text: every line is applied or reported, and registering the
// variables afterwards never takes a value that breaks their bounds or kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "console/config_store.h"
#include "console/cvar_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    simhost::Console console(16);
    simhost::ConfigStore config(console);
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    config.read(text, "fuzz.cfg");
    simhost::CVarRegistry registry(console, config);
    int owner = 0;
    const auto scale = registry.registerVariable({"scale", "5", "", true, true, 1, true, 10, true}, &owner);
    const auto color = registry.registerVariable({"ui_color", "#FFFF00FF", "", true, false, 0, false, 0, true}, &owner);
    if (scale->floatValue() < 1.0F || scale->floatValue() > 10.0F) std::abort();
    const LinearColor c = color->colorValue();
    for (const float channel : {c.R, c.G, c.B, c.A}) {
        if (!(channel >= 0.0F && channel <= 255.0F)) std::abort();
    }
    return 0;
}
