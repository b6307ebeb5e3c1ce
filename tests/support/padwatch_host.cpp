/*
 * Helpers for the plugin tests. Module paths come from build-time paths, and there are helpers to
 * read a text file, split it into lines and make a per-test temp folder. PadwatchHost applies an
 * optional config and then loads the Padwatch module into its host when it is built. Tests then
 * send commands, fire pickups, aim the camera and draw frames through HandFrames into the host's
 * recording canvas.
 */
#include "support/padwatch_host.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace testsupport {

std::filesystem::path padwatchModule() { return PADWATCH_MODULE; }

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path fixtureModule(const std::string& name) {
    return std::filesystem::path(FIXTURE_DIR) / ("libfixture_" + name + FIXTURE_SUFFIX);
}

std::filesystem::path freshTestFolder(const std::string& prefix) {
    const auto folder = std::filesystem::temp_directory_path() /
                        (prefix + testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first empties a folder left by an earlier run of the same test. The name comes from
    // gtest's current test, so this must be called while a test runs.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::vector<std::string> consoleText(const simhost::Console& console) {
    std::vector<std::string> texts;
    for (const simhost::ConsoleLine& line : console.recentLines()) texts.push_back(line.text());
    return texts;
}

PadwatchHost::PadwatchHost(const std::filesystem::path& config) {
    // An empty path keeps the host's own configuration. Otherwise the config is applied before the
    // module loads.
    if (!config.empty()) host.useConfig(config);
    plugin = &host.loadPlugin(padwatchModule());
}

// The static_cast takes the loaded plugin object to be a Padwatch.
Padwatch& PadwatchHost::padwatch() const { return static_cast<Padwatch&>(plugin->plugin()); }

void PadwatchHost::command(const std::string& line) { host.executeCommand(line); }

void PadwatchHost::pickupAt(Vector where) {
    // The first pickup creates the car "tester" at `where`; later calls reuse and move that same
    // car.
    simhost::Car* car = host.world().findCar("tester");
    if (car == nullptr) car = &host.world().addCar("tester", where);
    car->moveTo(where);
    host.fireEvent(simhost::pickupFunction, car);
}

const std::vector<simhost::DrawCall>& PadwatchHost::frame() { return frames.play(canvas); }

void PadwatchHost::lookAlongX(Vector from, float fov) {
    host.world().camera().pose.location = from;
    host.world().camera().pose.rotation = Rotator{0, 0, 0};
    host.world().camera().pose.fov = fov;
}

std::vector<std::string> PadwatchHost::consoleSince(std::size_t first) const {
    const auto& lines = host.console().recentLines();
    std::vector<std::string> texts;
    // `first` must be at most consoleSize(). A value read from consoleSize() earlier gives only
    // the lines added since.
    for (auto line = lines.begin() + static_cast<std::ptrdiff_t>(first); line != lines.end(); ++line) {
        texts.push_back(line->text());
    }
    return texts;
}

}  // namespace testsupport
