// `simhost play`: an SDL2 window with the arena in perspective, a car driven
// with the keyboard under a chase camera, the plugin's canvas on top, F2 for
// the host's settings window and the backquote key for the console.
// Exit status 0, 1 when a plugin does not load or no window can be opened,
// 2 for bad arguments, a bad scenario, script or config, 4 when an output
// cannot be written, 5 when the plugin ends the process (see exit_status.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "session/session_options.h"

namespace simhost {

// The session's options (config by default: $XDG_CONFIG_HOME/simhost/config.cfg) and a window's.
struct PlayOptions : SessionOptions {
    std::optional<std::filesystem::path> scenario;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> screenshot;    // of the last frame
    std::optional<std::size_t> after;                   // the last frame; by default a script's last step's
    bool watch = false;                                 // reload a plugin when its module file is rebuilt
    std::optional<std::filesystem::path> record;        // the session written as a scenario
    std::optional<std::filesystem::path> updateExpect;  // with record: the session's draws as its expected file
};

std::filesystem::path defaultConfigPath();
int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace simhost
