/*
 * Turns a play script, a JSON array of step objects, into ScriptSteps in file order, checking each
 * step as it goes. Every refusal goes through JsonReader::fail with the step's JSON path, which
 * the header says ends in an InputError. Frames must never go down, each step carries exactly one
 * of key, mouse and command, and keys must be among those isScriptKey accepts. readPlayScript
 * reads the file within the size limit and parses it.
 */
#include "play/play_script.h"

#include <fmt/format.h>

#include "input/bounded_read.h"
#include "input/json_document.h"
#include "input/json_reader.h"

namespace simhost {

bool isScriptKey(const std::string& key) {
    // This list must match the message given for a bad key below.
    for (const char* known : {"w", "a", "s", "d", "up", "down", "left", "right", "q", "e", "space", "shift", "ctrl",
                              "f2", "f3", "`", "p", "."}) {
        if (key == known) return true;
    }
    return false;
}

std::vector<ScriptStep> parsePlayScript(const std::string& text, const std::filesystem::path& file) {
    const Json document = parseJsonDocument(text, file);
    const JsonReader<> r(file);
    std::vector<ScriptStep> steps;
    // Starting at 0 lets the first step be at any frame; equal frames pass, so several inputs in
    // one frame keep their order.
    std::size_t previous = 0;
    // The root must be an array, reported at path "$".
    for (std::size_t i = 0; i < r.array(document, "$").size(); ++i) {
        const std::string path = fmt::format("$[{}]", i);
        const Json& step = document[i];
        static constexpr std::string_view keys[] = {"frame", "key", "mouse", "down", "command"};
        r.object(step, path, keys);
        ScriptStep parsed;
        // is_number_unsigned refuses negative numbers and floats, so 10.0 is refused too.
        if (!step.contains("frame") || !step["frame"].is_number_unsigned()) {
            r.fail(path + ".frame", "expected a frame number");
        }
        parsed.frame = step["frame"].get<std::size_t>();
        // For frames 10, 10, 5 the third step fails with "a frame at or after 10".
        if (parsed.frame < previous)
            r.fail(path + ".frame", fmt::format("a frame at or after {}", previous), step["frame"]);
        previous = parsed.frame;
        // {"frame": 1, "key": "w", "command": "x"} counts 2 and a step with only "down" counts 0;
        // both fail.
        const int kinds = int(step.contains("key")) + int(step.contains("mouse")) + int(step.contains("command"));
        if (kinds != 1) r.fail(path, "expected exactly one of \"key\", \"mouse\" and \"command\"");
        if (step.contains("key")) {
            parsed.key = r.text(step["key"], path + ".key");
            if (!isScriptKey(*parsed.key)) {
                r.fail(path + ".key",
                       "one of w, a, s, d, up, down, left, right, q, e, space, shift, ctrl, f2, f3, `, p, .",
                       step["key"]);
            }
        }
        if (step.contains("mouse")) {
            const Json& at = step["mouse"];
            if (!at.is_array() || at.size() != 2) r.fail(path + ".mouse", "[x, y] in window pixels", at);
            parsed.mouse = ImVec2(static_cast<float>(r.number(at[0], path + ".mouse[0]")),
                                  static_cast<float>(r.number(at[1], path + ".mouse[1]")));
        }
        if (step.contains("command")) parsed.command = r.text(step["command"], path + ".command");
        // Without "down" it stays false: a key released, or the mouse button up.
        if (step.contains("down")) parsed.down = r.flag(step["down"], path + ".down");
        steps.push_back(std::move(parsed));
    }
    return steps;
}

std::vector<ScriptStep> readPlayScript(const std::filesystem::path& file) {
    return parsePlayScript(readBoundedFile(file), file);
}

}  // namespace simhost
