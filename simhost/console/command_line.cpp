#include "console/command_line.h"

#include <string>

#include <fmt/format.h>

#include "input/echo.h"

namespace simhost {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool executeCommand(std::string_view command, CVarRegistry& registry, Console& console) {
    const std::string_view line = trim(command);
    if (line.empty()) return true;
    const auto space = line.find_first_of(" \t");
    const std::string name(line.substr(0, space));
    const auto variable = registry.find(name);
    if (!variable) {
        console.error(fmt::format("unknown console variable '{}' in command '{}'", echoedName(name), echoed(line)));
        return false;
    }
    if (space == std::string_view::npos) {
        console.log(fmt::format("{} = {}", name, echoed(variable->text())));
        return true;
    }
    const std::string_view value = trim(line.substr(space));
    if (const auto expected = variable->assign(value)) {
        console.error(fmt::format("{}: expected {}, found '{}'; value kept at {}", name, *expected, echoed(value),
                                  echoed(variable->text())));
        return false;
    }
    return true;
}

}  // namespace simhost
