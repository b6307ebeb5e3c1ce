// A host with the real Padwatch module loaded, and the few moves the plugin
// tests make on it: set the clock, take a pickup somewhere, draw a frame.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "canvas/recording_canvas.h"
#include "core/host.h"
#include "plugin/Padwatch.h"
#include "support/hand_frames.h"

namespace testsupport {

std::filesystem::path padwatchModule();
std::string readText(const std::filesystem::path& file);    // the whole file; empty when it cannot be read
std::vector<std::string> linesOf(const std::string& text);  // without their line ends
std::filesystem::path fixtureModule(const std::string& name);
// A new, empty folder for the running test: `prefix` followed by the test's name, under the temp folder.
std::filesystem::path freshTestFolder(const std::string& prefix);
// The console's kept lines as written, "error: " prefixes included.
std::vector<std::string> consoleText(const simhost::Console& console);

class PadwatchHost {
public:
    explicit PadwatchHost(const std::filesystem::path& config = {});

    simhost::Host host;
    simhost::RecordingCanvas canvas;
    simhost::LoadedPlugin* plugin = nullptr;
    HandFrames frames{host};

    // The plugin object inside the module, for reading its state.
    Padwatch& padwatch() const;

    void command(const std::string& line);
    void setTime(double seconds) { host.world().setClock(seconds); }
    // A car at that place raises the pickup event, as the game does when it takes any pickup.
    void pickupAt(Vector where);
    const std::vector<simhost::DrawCall>& frame();
    // Looks from `from` along +x with the given field of view.
    void lookAlongX(Vector from, float fov = 90.0F);
    std::vector<std::string> consoleSince(std::size_t first) const;
    std::size_t consoleSize() const { return host.console().recentLines().size(); }
};

}  // namespace testsupport
