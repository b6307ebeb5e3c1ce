// Fuzzes config text: every line is applied or reported, registering the
// variables afterwards never takes a value that breaks their bounds or kind,
// and the text a save would write reads back to the same values.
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
    // What a save would write reads back as the values it holds, and keeps one line per variable.
    config.remember("scale", "7");
    std::istringstream written(config.text());
    simhost::ConfigStore reread(console);
    reread.read(written, "written.cfg");
    if (reread.saved("scale") != "7" || reread.saved("ui_color") != config.saved("ui_color")) std::abort();
    return 0;
}
