// Scripted input for `simhost play --script FILE`, so that a window session
// can be repeated exactly: a JSON array of steps, each at a frame number.
//   {"frame": 10, "key": "w", "down": true}        a key held from that frame (w a s d, up down left right, f2 f3 ` p
//   .)
//   {"frame": 30, "mouse": [120, 80], "down": true} the mouse at that place, its left button held or not
//   {"frame": 40, "command": "enable 1"}            a line typed into the console
// Frames advance by exactly 1/60 s while a script runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

namespace simhost {

struct ScriptStep {
    std::size_t frame = 0;
    std::optional<std::string> key;
    std::optional<ImVec2> mouse;
    std::optional<std::string> command;
    bool down = false;
};

// Keys a script may name, in the spelling it uses.
bool isScriptKey(const std::string& key);

// Throws InputError (one line: file, JSON path, what was expected) on a bad script; reads at
// most inputSizeLimit bytes nested at most jsonDepthLimit levels.
std::vector<ScriptStep> readPlayScript(const std::filesystem::path& file);
std::vector<ScriptStep> parsePlayScript(const std::string& text, const std::filesystem::path& file);

}  // namespace simhost
