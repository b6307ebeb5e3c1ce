#include "play/play_script.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/input_error.h"
#include "input/json_document.h"

namespace simhost {

bool isScriptKey(const std::string& key) {
    for (const char* known : {"w", "a", "s", "d", "up", "down", "left", "right", "f2", "f3", "`", "p", "."}) {
        if (key == known) return true;
    }
    return false;
}

std::vector<ScriptStep> parsePlayScript(const std::string& text, const std::filesystem::path& file) {
    const nlohmann::ordered_json document = parseJsonDocument(text, file);
    auto fail = [&](const std::string& path, const std::string& expected) {
        throw InputError(fmt::format("{}: {}: expected {}", file.string(), path, expected));
    };
    if (!document.is_array()) fail("$", "an array of steps");
    std::vector<ScriptStep> steps;
    std::size_t previous = 0;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const std::string path = fmt::format("$[{}]", i);
        const auto& step = document[i];
        if (!step.is_object()) fail(path, "an object");
        for (const auto& [key, value] : step.items()) {
            if (key != "frame" && key != "key" && key != "mouse" && key != "command" && key != "down") {
                fail(path + "." + echoed(key, 40), "no such key (allowed here: frame, key, mouse, down, command)");
            }
        }
        ScriptStep parsed;
        if (!step.contains("frame") || !step["frame"].is_number_unsigned()) fail(path + ".frame", "a frame number");
        parsed.frame = step["frame"].get<std::size_t>();
        if (parsed.frame < previous) fail(path + ".frame", fmt::format("a frame at or after {}", previous));
        previous = parsed.frame;
        const int kinds = int(step.contains("key")) + int(step.contains("mouse")) + int(step.contains("command"));
        if (kinds != 1) fail(path, "exactly one of \"key\", \"mouse\" and \"command\"");
        if (step.contains("key")) {
            if (!step["key"].is_string() || !isScriptKey(step["key"].get<std::string>())) {
                fail(path + ".key", "one of w, a, s, d, up, down, left, right, f2, f3, `, p, .");
            }
            parsed.key = step["key"].get<std::string>();
        }
        if (step.contains("mouse")) {
            const auto& at = step["mouse"];
            if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number()) {
                fail(path + ".mouse", "[x, y] in window pixels");
            }
            parsed.mouse = ImVec2(at[0].get<float>(), at[1].get<float>());
        }
        if (step.contains("command")) {
            if (!step["command"].is_string()) fail(path + ".command", "a console command as a string");
            parsed.command = step["command"].get<std::string>();
        }
        if (step.contains("down")) {
            if (!step["down"].is_boolean()) fail(path + ".down", "true or false");
            parsed.down = step["down"].get<bool>();
        }
        steps.push_back(std::move(parsed));
    }
    return steps;
}

std::vector<ScriptStep> readPlayScript(const std::filesystem::path& file) {
    return parsePlayScript(readBoundedFile(file), file);
}

}  // namespace simhost
