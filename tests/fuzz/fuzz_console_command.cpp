// Fuzzes console command lines against the three Padwatch-like variables: a
// command sets, prints or is refused, bounds always hold afterwards, and a
// refusal quotes the command cut and escaped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/command_line.h"
#include "console/config_store.h"
#include "console/cvar_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    simhost::Console console(16);
    // An error line quotes at most a bounded part of the command, with no raw control character.
    console.addSink([](simhost::LineKind kind, const std::string& line) {
        if (kind != simhost::LineKind::Error) return;
        if (line.size() > 1000) std::abort();
        for (const char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        }
    });
    simhost::ConfigStore config(console);
    simhost::CVarRegistry registry(console, config);
    int owner = 0;
    auto enabled = std::make_shared<bool>(false);
    auto scaleCell = std::make_shared<float>(0.0F);
    registry.registerVariable({"enable", "0", "", true, true, 0, true, 1, false}, &owner)->bind(enabled, &owner);
    const auto scale = registry.registerVariable({"scale", "5", "", true, true, 1, true, 10, true}, &owner);
    scale->bind(scaleCell, &owner);
    registry.registerVariable({"ui_color", "#FFFF00FF", "", true, false, 0, false, 0, true}, &owner);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        simhost::executeCommand(input.substr(start, end - start), registry, console);
        start = end + 1;
    }
    if (*scaleCell != scale->floatValue() || *scaleCell < 1.0F || *scaleCell > 10.0F) std::abort();
    if (*enabled != registry.find("enable")->boolValue()) std::abort();
    return 0;
}
