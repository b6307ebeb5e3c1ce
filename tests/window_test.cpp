// `simhost play` in a real window under Xvfb with Mesa's software OpenGL,
// driven by scripts: what a player sees and what the settings window does.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include "support/padwatch_host.h"

namespace {

class Window : public testing::Test {
protected:
    std::filesystem::path work;

    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        // In the sanitizer build, SDL, D-Bus and Mesa keep allocations for the life of the window
        // process; the host's own leaks are checked by the other suites, so only the child skips it.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        work = std::filesystem::temp_directory_path() /
               ("simhost_window_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        std::ofstream(work / "config.cfg") << "ui_color #FF00FFFF\n";
    }
    static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

    // `simhost play ARGUMENTS` in a virtual display, all output to out.txt; `before` goes ahead of the
    // whole command (environment settings), `wrapper` just ahead of simhost inside the display.
    int xvfbPlay(const std::string& arguments, const std::string& before = "", const std::string& wrapper = "") const {
        const std::string command = before + " xvfb-run -a -s '-screen 0 1280x720x24' " + wrapper +
                                    quoted(SIMHOST_EXECUTABLE) + " play " + arguments + " >" +
                                    quoted(work / "out.txt") + " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Plays the script with this test's config and logs, saves frame `after`, and returns what simhost printed.
    std::string play(const std::string& script, std::size_t after, const std::string& wrapper = "") const {
        std::ofstream(work / "script.json") << script;
        const int status = xvfbPlay("--config " + quoted(work / "config.cfg") + " --script " +
                                        quoted(work / "script.json") + " --screenshot " + quoted(work / "shot.png") +
                                        " --after " + std::to_string(after) + " --draw-log " +
                                        quoted(work / "draws.jsonl") + " --console-log " + quoted(work / "console.log"),
                                    "", wrapper);
        EXPECT_EQ(status, 0) << testsupport::readText(work / "out.txt");
        return testsupport::readText(work / "out.txt");
    }
};

// Full throttle towards pad 2 from the start, then braking to a stop on it.
constexpr const char* driveOntoPad = R"([
  {"frame": 0, "command": "enable 1"},
  {"frame": 1, "key": "w", "down": true},
  {"frame": 75, "key": "w", "down": false},
  {"frame": 75, "key": "s", "down": true},
  {"frame": 108, "key": "s", "down": false}
])";

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's quarantine makes resident size meaningless
TEST_F(Window, MemoryStaysBoundedOverALongScriptedSession) {
    // Circling the arena with the overlay on: pads taken, countdowns drawn, the logs written.
    const std::string circling = R"([{"frame": 0, "command": "enable 1"}, {"frame": 1, "key": "w", "down": true},
                                      {"frame": 1, "key": "a", "down": true}])";
    auto peakKilobytes = [&](std::size_t frames) {
        play(circling, frames, "/usr/bin/time -f %M -o " + quoted(work / "peak.txt") + " ");
        return std::stol(testsupport::readText(work / "peak.txt"));
    };
    const long shortSession = peakKilobytes(120);
    const long longSession = peakKilobytes(1800);
    EXPECT_LT(longSession - shortSession, 32 * 1024)
        << shortSession << " KB after 120 frames, " << longSession << " KB after 1800";
}
#endif

TEST_F(Window, DrivingOntoAPadShowsItsCountdownInTheChosenColour) {
    play(driveOntoPad, 120);
    nlohmann::json last;
    std::ifstream draws(work / "draws.jsonl");
    for (std::string line; std::getline(draws, line);) last = nlohmann::json::parse(line);
    ASSERT_FALSE(last.is_null()) << "no countdown was drawn";
    ASSERT_EQ(last["frame"], 120);
    EXPECT_EQ(last["text"], "10");

    cairo_surface_t* shot = cairo_image_surface_create_from_png((work / "shot.png").c_str());
    ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
    const int stride = cairo_image_surface_get_stride(shot);
    const unsigned char* pixels = cairo_image_surface_get_data(shot);
    const double x = last["x"], y = last["y"], scale = last["scale"][0];
    // Text edges are blended with the floor; the strokes themselves carry the colour.
    auto near = [](std::uint32_t channel, std::uint32_t wanted) {
        return channel + 24 >= wanted && channel <= wanted + 24;
    };
    int magenta = 0;
    for (int py = static_cast<int>(y); py < static_cast<int>(y + 14 * scale); ++py) {
        for (int px = static_cast<int>(x); px < static_cast<int>(x + 16 * scale); ++px) {
            const auto pixel = *(reinterpret_cast<const std::uint32_t*>(pixels + py * stride) + px);
            if (near(pixel >> 16 & 0xFF, 0xFF) && near(pixel >> 8 & 0xFF, 0x00) && near(pixel & 0xFF, 0xFF)) ++magenta;
        }
    }
    cairo_surface_destroy(shot);
    EXPECT_GT(magenta, 30) << "pixels of the ui_color colour where the countdown was drawn";
}

TEST_F(Window, TheSettingsCheckboxTurnsTheOverlayOn) {
    const std::string opened = play(R"([{"frame": 2, "key": "f2", "down": true}])", 6);
    std::smatch layout;
    ASSERT_TRUE(
        std::regex_search(opened, layout, std::regex(R"(controls from \(([0-9.]+), ([0-9.]+)\), .* ([0-9.]+) high)")))
        << opened;
    const double boxX = std::stod(layout[1]) + std::stod(layout[3]) / 2;
    const double boxY = std::stod(layout[2]) + std::stod(layout[3]) / 2;
    const nlohmann::json click = {
        {{"frame", 2}, {"key", "f2"}, {"down", true}},
        {{"frame", 6}, {"mouse", {boxX, boxY}}, {"down", false}},
        {{"frame", 7}, {"mouse", {boxX, boxY}}, {"down", true}},
        {{"frame", 8}, {"mouse", {boxX, boxY}}, {"down", false}},
        {{"frame", 10}, {"command", "enable"}},
    };
    play(click.dump(), 12);
    EXPECT_NE(testsupport::readText(work / "console.log").find("enable = 1\n"), std::string::npos)
        << testsupport::readText(work / "console.log");
}

TEST_F(Window, ColourAndScaleAreSavedAtTheDefaultConfigPath) {
    const auto home = work / "xdg";
    const std::string atDefaultPath = "XDG_CONFIG_HOME=" + quoted(home);
    const std::string session =
        "--script " + quoted(work / "script.json") + " --screenshot " + quoted(work / "shot.png") + " --after 3";
    std::ofstream(work / "script.json")
        << R"([{"frame": 1, "command": "scale 7"}, {"frame": 1, "command": "ui_color #11223344"},
               {"frame": 1, "command": "enable 1"}])";
    ASSERT_EQ(xvfbPlay(session, atDefaultPath), 0) << testsupport::readText(work / "out.txt");
    const std::string saved = testsupport::readText(home / "simhost" / "config.cfg");
    EXPECT_NE(saved.find("scale 7\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ui_color #11223344\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("enable"), std::string::npos) << saved;

    // The next session starts from the saved values.
    std::ofstream(work / "script.json") << R"([{"frame": 1, "command": "scale"}])";
    ASSERT_EQ(xvfbPlay(session + " --console-log " + quoted(work / "console.log"), atDefaultPath), 0)
        << testsupport::readText(work / "out.txt");
    EXPECT_NE(testsupport::readText(work / "console.log").find("scale = 7\n"), std::string::npos);
}

TEST_F(Window, AScriptedSessionEndsByItselfAfterItsLastStep) {
    std::ofstream(work / "script.json")
        << R"([{"frame": 0, "command": "enable 1"}, {"frame": 40, "command": "scale"}])";
    const std::string session = "--config " + quoted(work / "config.cfg") + " --script " +
                                quoted(work / "script.json") + " --draw-log " + quoted(work / "draws.jsonl");
    // No screenshot: the session still ends, at the last step's frame, with its frames saved as run saves them.
    ASSERT_EQ(xvfbPlay(session + " --frames " + quoted(work / "frames") + " --every 10", "", "timeout 60 "), 0)
        << testsupport::readText(work / "out.txt");
    EXPECT_NE(testsupport::readText(work / "out.txt").find("session ended at frame 40\n"), std::string::npos)
        << testsupport::readText(work / "out.txt");
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(work / "frames")) {
        frames.push_back(entry.path().filename().string());
    }
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<std::string>{"frame_000000.png", "frame_000010.png", "frame_000020.png",
                                                "frame_000030.png", "frame_000040.png"}));

    // --after ends it earlier.
    ASSERT_EQ(xvfbPlay(session + " --after 12", "", "timeout 60 "), 0) << testsupport::readText(work / "out.txt");
    EXPECT_NE(testsupport::readText(work / "out.txt").find("session ended at frame 12\n"), std::string::npos);
}

TEST_F(Window, APluginCrashingInTheWindowIsNamedWithItsFrame) {
    std::ofstream(work / "script.json") << R"([{"frame": 60, "command": "scale"}])";
    const int status =
        xvfbPlay("--config " + quoted(work / "config.cfg") + " --script " + quoted(work / "script.json") +
                     " --plugin " + quoted(testsupport::fixtureModule("crasher")),
                 "", "timeout 60 ");
    EXPECT_NE(status, 0);
    EXPECT_NE(
        testsupport::readText(work / "out.txt").find("plugin Crasher crashed in its drawable at frame 30: SIGSEGV"),
        std::string::npos)
        << testsupport::readText(work / "out.txt");
}

}  // namespace
