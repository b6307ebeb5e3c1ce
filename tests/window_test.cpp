// `simhost play` in a real window under Xvfb with Mesa's software OpenGL,
// driven by scripts: what a player sees and what the settings window does.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include "support/padwatch_host.h"
#include "support/simhost_process.h"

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
    static std::string quoted(const std::filesystem::path& path) { return testsupport::quoted(path); }

    // A scripted session of 100 frames of `scenario` with the fixture `plugin`, driven as `script`
    // says, recorded and run back: the draws of each.
    struct PlayedAndReplayed {
        std::vector<nlohmann::json> played;
        std::vector<nlohmann::json> replayed;
    };
    PlayedAndReplayed playAndReplay(const std::string& scenario, const char* plugin, const std::string& script) const;

    // `simhost play ARGUMENTS` in a virtual display, all output to out.txt; `before` goes ahead of the
    // whole command (environment settings), `wrapper` just ahead of simhost inside the display.
    int xvfbPlay(const std::string& arguments, const std::string& before = "", const std::string& wrapper = "") const {
        const std::string command = before + " xvfb-run -a -s '-screen 0 1280x720x24' " + wrapper +
                                    quoted(SIMHOST_EXECUTABLE) + " play " + arguments + " >" +
                                    quoted(work / "out.txt") + " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Where the first settings page's checkbox is, as a session that opens the page says; (0, 0)
    // when it does not say.
    std::pair<double, double> settingsCheckbox() const {
        const std::string opened = play(R"([{"frame": 2, "key": "f2", "down": true}])", 6);
        std::smatch layout;
        if (!std::regex_search(opened, layout,
                               std::regex(R"(controls from \(([0-9.]+), ([0-9.]+)\), .* ([0-9.]+) high)"))) {
            ADD_FAILURE() << opened;
            return {0.0, 0.0};
        }
        return {std::stod(layout[1]) + std::stod(layout[3]) / 2, std::stod(layout[2]) + std::stod(layout[3]) / 2};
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

// Full throttle towards pad 2, 1800 ahead, from the start, then braking to a stop on it: the car
// reaches the pad's radius at frame 112 and stands at y = −50.
constexpr const char* driveOntoPad = R"([
  {"frame": 0, "command": "enable 1"},
  {"frame": 1, "key": "w", "down": true},
  {"frame": 108, "key": "w", "down": false},
  {"frame": 108, "key": "s", "down": true},
  {"frame": 132, "key": "s", "down": false}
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
    const auto [boxX, boxY] = settingsCheckbox();
    ASSERT_GT(boxX, 0.0);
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

// The frames of the draw log in which `text` was drawn.
std::vector<int> framesWith(const std::filesystem::path& log, const std::string& text) {
    std::vector<int> frames;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto draw = nlohmann::json::parse(line);
        if (draw["text"] == text) frames.push_back(draw["frame"]);
    }
    return frames;
}

TEST_F(Window, ConsoleCommandsUnloadAndLoadAPluginMidSession) {
    const std::string stamp = testsupport::fixtureModule("stamp").string();
    const nlohmann::json script = {{{"frame", 5}, {"command", "plugin unload Stamp"}},
                                   {{"frame", 8}, {"command", "plugin load " + stamp}},
                                   {{"frame", 10}, {"command", "plugin list"}}};
    std::ofstream(work / "script.json") << script.dump();
    ASSERT_EQ(xvfbPlay("--config " + quoted(work / "config.cfg") + " --plugin " + quoted(stamp) + " --script " +
                           quoted(work / "script.json") + " --draw-log " + quoted(work / "draws.jsonl") +
                           " --console-log " + quoted(work / "console.log"),
                       "", "timeout 60 "),
              0)
        << testsupport::readText(work / "out.txt");
    EXPECT_EQ(framesWith(work / "draws.jsonl", "stamp"), (std::vector<int>{0, 1, 2, 3, 4, 8, 9, 10}));
    EXPECT_NE(testsupport::readText(work / "console.log").find("Stamp  " + stamp), std::string::npos);
}

TEST_F(Window, TheInspectorListsTheDrawsOfTheFrameItShows) {
    nlohmann::json script = nlohmann::json::parse(driveOntoPad);
    script.insert(script.end() - 1,
                  nlohmann::json{{"frame", 118}, {"key", "f3"}, {"down", true}});  // before the brake's release
    play(script.dump(), 120);
    const std::string out = testsupport::readText(work / "out.txt");
    std::smatch shown;
    ASSERT_TRUE(std::regex_search(
        out, shown,
        std::regex(
            R"re(inspector: frame (\d+) lists 1 draws, first Padwatch "(\d+)" at \(([-\d.e]+), ([-\d.e]+)\))re")))
        << out;
    const int frame = std::stoi(shown[1]);
    std::ifstream draws(work / "draws.jsonl");
    for (std::string line; std::getline(draws, line);) {
        const auto draw = nlohmann::json::parse(line);
        if (draw["frame"] != frame) continue;
        EXPECT_EQ(draw["text"], shown[2].str());
        EXPECT_NEAR(draw["x"].get<double>(), std::stod(shown[3]), 0.01);
        EXPECT_NEAR(draw["y"].get<double>(), std::stod(shown[4]), 0.01);
        return;
    }
    FAIL() << "frame " << frame << " drew nothing in the draw log";
}

// A plugin the test links itself, as an author's build does: g++ writes the module in place.
constexpr const char* linkedPlugin = R"(#include "pluginsdk/pluginsdk.h"
class Linked : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override { game->RegisterDrawable([](CanvasWrapper canvas) { canvas.DrawString("linked", 1, 1); }); }
};
PLUGINSDK_DEFINE_PLUGIN(Linked, "Linked", "1.0.0.0", 1)
)";

// Every rebuild pattern an author's tools use, while the session runs: the plugin loaded keeps
// drawing in every frame until its next good build has loaded, and a refused or half-written build
// never ends the host or leaves it without a plugin.
TEST_F(Window, WatchKeepsThePluginRunningUntilItsNextBuildLoads) {
    const auto module = work / "libwatched.so";
    std::filesystem::copy_file(testsupport::fixtureModule("stamp"), module);
    std::ofstream(work / "script.json") << R"([{"frame": 100000, "command": "plugin list"}])";
    // The session runs in the background, from a script that notes its pid: the process this test ends.
    std::ofstream(work / "session.sh") << "echo $$ >" + quoted(work / "pid") + "\nexec timeout 100 " +
                                              quoted(SIMHOST_EXECUTABLE) + " play --watch --config " +
                                              quoted(work / "config.cfg") + " --plugin " + quoted(module) +
                                              " --script " + quoted(work / "script.json") + " --draw-log " +
                                              quoted(work / "draws.jsonl") + " --console-log " +
                                              quoted(work / "console.log") + "\n";
    const std::string command = "xvfb-run -a -s '-screen 0 1280x720x24' sh " + quoted(work / "session.sh") + " >" +
                                quoted(work / "out.txt") + " 2>&1 &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Each step waits for what shows it (a draw, a console line), however long a loaded machine
    // takes, up to one generous limit for the whole session.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    const auto eventually = [&](const std::function<bool()>& happened) {
        while (!happened()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    const auto waitFor = [&](const std::string& text) {
        return eventually([&] { return !framesWith(work / "draws.jsonl", text).empty(); });
    };
    const auto bytesOf = [](const std::filesystem::path& file) { return testsupport::readText(file); };
    std::vector<std::string> failed;
    const auto step = [&](const char* what, bool done) {
        if (!done) failed.push_back(what);
    };

    step("the first build draws", waitFor("stamp"));
    // Renamed over the file: a build the host refuses leaves the loaded plugin running, saying why.
    std::filesystem::copy_file(testsupport::fixtureModule("wrong_api"), work / "libwatched.so.new");
    std::filesystem::rename(work / "libwatched.so.new", module);
    step("the refused build is named", eventually([&] {
             return testsupport::readText(work / "console.log").find("exports.apiVersion is 94") != std::string::npos;
         }));
    // Written in place in two halves with a pause longer than the quiet period: the half file is
    // not loaded, and the whole one is.
    const std::string v2 = bytesOf(testsupport::fixtureModule("stamp_v2"));
    {
        std::ofstream out(module, std::ios::binary | std::ios::trunc);
        out.write(v2.data(), static_cast<std::streamsize>(v2.size() / 2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    {
        std::ofstream out(module, std::ios::binary | std::ios::app);
        out.write(v2.data() + v2.size() / 2, static_cast<std::streamsize>(v2.size() - v2.size() / 2));
    }
    step("the build written in two halves loads", waitFor("stamp v2"));
    // A real link into the watched path: the linker removes the file and creates it anew.
    std::ofstream(work / "linked.cpp") << linkedPlugin;
    const std::string link = "g++ -std=c++20 -shared -fPIC -DPLUGINSDK_BUILDING_PLUGIN -I " +
                             quoted(PLUGINSDK_INCLUDE_DIR) + " " + quoted(work / "linked.cpp") + " " +
                             quoted(PLUGINSDK_PLUGIN_ARCHIVE) + " " + quoted(PLUGINSDK_LIBRARY) + " -o " +
                             quoted(module) + " 2>" + quoted(work / "link.txt");
    step("g++ links the plugin", std::system(link.c_str()) == 0);
    step("the linked build loads", waitFor("linked"));
    // Copied over the file in place: the running plugin's code is a copy of its own.
    std::filesystem::copy_file(testsupport::fixtureModule("stamp"), module,
                               std::filesystem::copy_options::overwrite_existing);
    const auto lastText = [&] {
        std::string last;
        std::ifstream in(work / "draws.jsonl");
        for (std::string line; std::getline(in, line);) last = line;
        return last.empty() ? std::string() : nlohmann::json::parse(last)["text"].get<std::string>();
    };
    step("the build copied in place loads", eventually([&] { return lastText() == "stamp"; }));

    long pid = 0;
    std::ifstream(work / "pid") >> pid;
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
    eventually([&] { return pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0; });
    const std::string console = testsupport::readText(work / "console.log");
    EXPECT_TRUE(failed.empty()) << testing::PrintToString(failed) << "\n"
                                << console << testsupport::readText(work / "out.txt")
                                << testsupport::readText(work / "link.txt");
    // Not a frame without the plugin's draw, from the first to the last.
    std::vector<int> drawn;
    for (const char* text : {"stamp", "stamp v2", "linked"}) {
        const auto frames = framesWith(work / "draws.jsonl", text);
        drawn.insert(drawn.end(), frames.begin(), frames.end());
    }
    std::sort(drawn.begin(), drawn.end());
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.size(), static_cast<std::size_t>(drawn.back() - drawn.front() + 1))
        << "a frame went by with no plugin drawing";
    EXPECT_NE(console.find("plugin reload: the new build of Stamp was refused (above); the one loaded runs on"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("is not complete yet ("), std::string::npos) << "the half-written build waited";
    // Lines name the module's own path, never a private copy of it.
    EXPECT_EQ(console.find("simhost-module-"), std::string::npos) << console;
    // No private folder outlives its session.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("simhost-module-")) continue;
        const long owner = std::strtol(name.c_str() + std::strlen("simhost-module-"), nullptr, 10);
        EXPECT_EQ(::kill(static_cast<pid_t>(owner), 0), 0) << entry.path() << " left behind";
    }
}

}  // namespace

namespace {

std::vector<nlohmann::json> drawRows(const std::filesystem::path& file) {
    std::vector<nlohmann::json> rows;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) rows.push_back(nlohmann::json::parse(line));
    return rows;
}

Window::PlayedAndReplayed Window::playAndReplay(const std::string& scenario, const char* plugin,
                                                const std::string& script) const {
    std::ofstream(work / "scenario.json") << scenario;
    std::ofstream(work / "script.json") << script;
    const auto recording = work / "recorded.json";
    EXPECT_EQ(xvfbPlay("--config " + quoted(work / "config.cfg") + " --scenario " + quoted(work / "scenario.json") +
                       " --plugin " + quoted(testsupport::fixtureModule(plugin)) + " --script " +
                       quoted(work / "script.json") + " --after 100 --draw-log " + quoted(work / "played.jsonl") +
                       " --record " + quoted(recording)),
              0)
        << testsupport::readText(work / "out.txt");
    const testsupport::SimhostOutcome replay =
        testsupport::runSimhost(work, "run " + quoted(recording) + " --draw-log " + quoted(work / "replayed.jsonl"));
    EXPECT_EQ(replay.status, 0) << replay.err;
    return {drawRows(work / "played.jsonl"), drawRows(work / "replayed.jsonl")};
}

// What the settings page changes is in the recording, at the frame it happened: a run of the
// recording draws what the session drew.
TEST_F(Window, AChangeOnTheSettingsPageIsRecorded) {
    const auto [boxX, boxY] = settingsCheckbox();
    ASSERT_GT(boxX, 0.0);
    // The car drives onto pad 2 (as driveOntoPad does) while the page's checkbox turns the overlay on.
    const nlohmann::json script = {
        {{"frame", 1}, {"key", "w"}, {"down", true}},
        {{"frame", 2}, {"key", "f2"}, {"down", true}},
        {{"frame", 6}, {"mouse", {boxX, boxY}}, {"down", false}},
        {{"frame", 7}, {"mouse", {boxX, boxY}}, {"down", true}},
        {{"frame", 8}, {"mouse", {boxX, boxY}}, {"down", false}},
        {{"frame", 108}, {"key", "w"}, {"down", false}},
        {{"frame", 108}, {"key", "s"}, {"down", true}},
        {{"frame", 132}, {"key", "s"}, {"down", false}},
        {{"frame", 135}, {"command", "scale 2"}},
    };
    std::ofstream(work / "script.json") << script.dump();
    const auto recording = work / "paged.json";
    ASSERT_EQ(xvfbPlay("--config " + quoted(work / "config.cfg") + " --script " + quoted(work / "script.json") +
                       " --draw-log " + quoted(work / "played.jsonl") + " --record " + quoted(recording)),
              0)
        << testsupport::readText(work / "out.txt");
    const auto events = nlohmann::json::parse(testsupport::readText(recording))["events"];
    ASSERT_TRUE(std::any_of(events.begin(), events.end(), [](const nlohmann::json& event) {
        return event["command"] == "enable 1";
    })) << events.dump();
    const testsupport::SimhostOutcome replay =
        testsupport::runSimhost(work, "run " + quoted(recording) + " --draw-log " + quoted(work / "replayed.jsonl"));
    ASSERT_EQ(replay.status, 0) << replay.err;
    const std::vector<nlohmann::json> played = drawRows(work / "played.jsonl");
    const std::vector<nlohmann::json> replayed = drawRows(work / "replayed.jsonl");
    ASSERT_FALSE(played.empty()) << "the checkbox turned the overlay on";
    ASSERT_EQ(replayed.size(), played.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(replayed[i]["frame"], played[i]["frame"]) << i;
        EXPECT_EQ(replayed[i]["text"], played[i]["text"]) << i;
    }
}

// A recording made through a linked folder names its plugin from where the file really is; and a
// run of it that fails leaves the recording and its expected draws as they were.
TEST_F(Window, ARecordingThroughALinkReplaysAndAFailedReplayReplacesNothing) {
    std::filesystem::create_directories(work / "real" / "deeper");
    std::filesystem::create_directory_symlink(work / "real" / "deeper", work / "link");
    ASSERT_EQ(xvfbPlay("--config " + quoted(work / "config.cfg") + " --plugin " +
                       quoted(testsupport::fixtureModule("stamp")) + " --after 5 --record " +
                       quoted(work / "link" / "r.json")),
              0)
        << testsupport::readText(work / "out.txt");
    const testsupport::SimhostOutcome replay = testsupport::runSimhost(work, "run " + quoted(work / "link" / "r.json"));
    EXPECT_EQ(replay.status, 0) << replay.err;

    const auto recording = work / "once.json";
    const auto expected = work / "once.expected.jsonl";
    std::ofstream(recording) << "earlier recording\n";
    std::ofstream(expected) << "earlier draws\n";
    const auto mark = work / "loaded.mark";
    EXPECT_EQ(xvfbPlay("--config " + quoted(work / "config.cfg") + " --plugin " +
                           quoted(testsupport::fixtureModule("loads_once")) + " --after 5 --record " +
                           quoted(recording) + " --update-expect " + quoted(expected),
                       "FIXTURE_LOADED=" + quoted(mark)),
              1)
        << testsupport::readText(work / "out.txt");
    EXPECT_NE(testsupport::readText(work / "out.txt").find("left as it was: a run of the recording did not succeed"),
              std::string::npos)
        << testsupport::readText(work / "out.txt");
    EXPECT_EQ(testsupport::readText(recording), "earlier recording\n");
    EXPECT_EQ(testsupport::readText(expected), "earlier draws\n");
    for (const auto& entry : std::filesystem::directory_iterator(work)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
    }
}

}  // namespace

// A situation found by driving becomes a suite case: the recording of a scripted session, run,
// draws what the session drew, frame for frame, and the expected draws written with it pass.
TEST_F(Window, ARecordedSessionRunsBackToTheSameDraws) {
    std::ofstream(work / "script.json") << R"([
      {"frame": 0, "command": "enable 1"},
      {"frame": 1, "key": "w", "down": true},
      {"frame": 40, "key": "shift", "down": true},
      {"frame": 60, "key": "shift", "down": false},
      {"frame": 90, "key": "w", "down": false},
      {"frame": 90, "key": "s", "down": true},
      {"frame": 90, "command": "ui_color #FF0000FF"},
      {"frame": 110, "key": "s", "down": false},
      {"frame": 130, "key": "d", "down": true},
      {"frame": 150, "command": "scale 2"}
    ])";
    const auto recording = work / "case" / "found.json";
    std::filesystem::create_directories(recording.parent_path());
    ASSERT_EQ(xvfbPlay("--config " + quoted(work / "config.cfg") + " --scenario " +
                       quoted(std::filesystem::path(SCENARIO_DIR) / "demo.json") + " --script " +
                       quoted(work / "script.json") + " --draw-log " + quoted(work / "played.jsonl") +
                       " --console-log " + quoted(work / "played.log") + " --console-log-frames --record " +
                       quoted(recording) + " --update-expect " + quoted(work / "case" / "found.expected.jsonl")),
              0)
        << testsupport::readText(work / "out.txt");
    const testsupport::SimhostOutcome replay =
        testsupport::runSimhost(work, "run " + quoted(recording) + " --draw-log " + quoted(work / "replayed.jsonl") +
                                          " --console-log " + quoted(work / "replayed.log") + " --console-log-frames");
    ASSERT_EQ(replay.status, 0) << replay.err;

    // Each command at the frame the session ran it in, in the session's log and the replay's alike.
    const auto commandLines = [](const std::filesystem::path& log) {
        std::vector<std::string> lines;
        for (const std::string& line : testsupport::linesOf(testsupport::readText(log))) {
            if (line.find(": > ") != std::string::npos) lines.push_back(line);
        }
        return lines;
    };
    EXPECT_EQ(
        commandLines(work / "played.log"),
        (std::vector<std::string>{"frame 0: > enable 1", "frame 90: > ui_color #FF0000FF", "frame 150: > scale 2"}));
    EXPECT_EQ(commandLines(work / "replayed.log"), commandLines(work / "played.log"));

    const std::vector<nlohmann::json> played = drawRows(work / "played.jsonl");
    const std::vector<nlohmann::json> replayed = drawRows(work / "replayed.jsonl");
    ASSERT_FALSE(played.empty());
    ASSERT_EQ(played.size(), replayed.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(played[i].dump());
        EXPECT_EQ(replayed[i]["frame"], played[i]["frame"]);
        EXPECT_EQ(replayed[i]["text"], played[i]["text"]);
        EXPECT_EQ(replayed[i]["color"], played[i]["color"]);
        EXPECT_NEAR(replayed[i]["x"].get<double>(), played[i]["x"].get<double>(), 0.05);
        EXPECT_NEAR(replayed[i]["y"].get<double>(), played[i]["y"].get<double>(), 0.05);
    }
    // The command at frame 90 shows in the replay as it did in the session.
    EXPECT_EQ(played.back()["color"], nlohmann::json({255, 0, 0, 255}));

    const testsupport::SimhostOutcome suite = testsupport::runSimhost(work, "test " + quoted(work / "case"));
    EXPECT_EQ(suite.status, 0) << suite.out << suite.err;
    EXPECT_NE(suite.out.find("1 passed, 0 failed"), std::string::npos) << suite.out;
}

// The player's car hits a simulated ball: the session is a small match, and its recording replays to
// the same ball (the probe draws a box where the ball is and writes its speed) frame for frame.
TEST_F(Window, ThePlayersCarHitsTheBallAndTheRecordingReplaysTheSameBall) {
    // Every row: the ball's box and dot where it is, the text with its speed, and the car's own text,
    // whose speed the recording keeps as the session's plugins read it.
    const auto [played, replayed] =
        playAndReplay(R"({"duration": 10, "ball": {"location": [3584, -1000, 92.75]}})", "match_probe",
                      R"([{"frame": 1, "key": "w", "down": true}, {"frame": 50, "key": "w", "down": false}])");
    ASSERT_FALSE(played.empty());
    ASSERT_EQ(played.size(), replayed.size());
    bool hit = false;
    for (std::size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(played[i].dump());
        EXPECT_EQ(replayed[i]["frame"], played[i]["frame"]);
        EXPECT_EQ(replayed[i].value("text", ""), played[i].value("text", ""));
        EXPECT_EQ(replayed[i].value("kind", ""), played[i].value("kind", ""));
        for (const char* coordinate : {"x", "y"}) {
            if (played[i].contains(coordinate)) {
                EXPECT_NEAR(replayed[i][coordinate].get<double>(), played[i][coordinate].get<double>(), 0.05);
            }
        }
        const std::string text = played[i].value("text", "");
        hit = hit || (text.rfind("ball r 92.75 speed ", 0) == 0 && text != "ball r 92.75 speed 0");
    }
    EXPECT_TRUE(hit) << "the car never moved the ball";
}

// A plugin's input to the player's car holds until the keys change, and a run of the recording
// drives the car the same: the probe's "drive 1" at frame 5, no key held.
TEST_F(Window, APluginsInputToThePlayersCarHoldsUntilTheKeysChangeAndReplays) {
    const auto [played, replayed] =
        playAndReplay(R"({"duration": 10, "ball": null})", "match_probe",
                      R"([{"frame": 5, "command": "probe drive 1"}, {"frame": 90, "key": "s", "down": true}])");
    const auto speedAt = [&](const std::vector<nlohmann::json>& rows, int frame) {
        for (const nlohmann::json& row : rows) {
            const std::string text = row.value("text", "");
            float speed = -1;
            if (row["frame"] == frame &&
                std::sscanf(text.c_str(), "player #%*d team 1 boost %*f speed %f", &speed) == 1)
                return speed;
        }
        return -1.0F;
    };
    EXPECT_EQ(speedAt(played, 5), 0.0F) << "the drive comes after the frame's ticks";
    EXPECT_GT(speedAt(played, 60), 700.0F) << "the plugin's throttle held, though no key was";
    EXPECT_LT(speedAt(played, 100), speedAt(played, 89)) << "then the keys braked";
    ASSERT_EQ(played.size(), replayed.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(replayed[i].value("text", ""), played[i].value("text", "")) << "frame " << played[i]["frame"];
    }
}

// In play the local car is the player's; a plugin's write to it is its state, which it drives on
// from, and a run of the recording reads what the session read, frame for frame: its place and its
// speed.
TEST_F(Window, APluginsWriteToThePlayersCarSticksAndTheRecordingReplaysIt) {
    const auto [played, replayed] =
        playAndReplay(R"({"duration": 10})", "local_driver",
                      R"([{"frame": 1, "key": "w", "down": true}, {"frame": 80, "key": "w", "down": false}])");
    ASSERT_GT(played.size(), 60U);
    EXPECT_EQ(played[0]["text"].get<std::string>().rfind("local ", 0), 0U) << played[0];
    // The frame after the write is where the write put the car, a frame's drive from it.
    const std::string after = played[50]["text"];
    float x = 0;
    float y = 0;
    ASSERT_EQ(std::sscanf(after.c_str(), "local %*s at %f %f", &x, &y), 2) << after;
    EXPECT_LT(std::hypot(x, y), 100.0F) << after;
    ASSERT_EQ(played.size(), replayed.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(replayed[i]["text"], played[i]["text"]) << "frame " << played[i]["frame"];
    }
}

// A person's session has frames of the time that passed: its expected draws come from a run of the
// recording, so the pair passes as a case; a session that fails leaves an earlier pair as it was.
TEST_F(Window, APersonsSessionRecordsACaseThatPassesAndAFailedOneLeavesItAlone) {
    const auto recording = work / "case" / "live.json";
    const auto expected = work / "case" / "live.expected.jsonl";
    std::filesystem::create_directories(recording.parent_path());
    const std::string session = "--config " + quoted(work / "config.cfg") + " --plugin " +
                                quoted(testsupport::fixtureModule("stamp")) + " --after 30 --record " +
                                quoted(recording) + " --update-expect " + quoted(expected);
    ASSERT_EQ(xvfbPlay(session), 0) << testsupport::readText(work / "out.txt");
    const testsupport::SimhostOutcome suite = testsupport::runSimhost(work, "test " + quoted(work / "case"));
    EXPECT_EQ(suite.status, 0) << suite.out << suite.err;
    EXPECT_NE(suite.out.find("1 passed, 0 failed"), std::string::npos) << suite.out;

    const std::string recorded = testsupport::readText(recording);
    const std::string draws = testsupport::readText(expected);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(xvfbPlay(session + " --draw-log /dev/full"), 4) << testsupport::readText(work / "out.txt");
    EXPECT_NE(testsupport::readText(work / "out.txt").find(" left as it was: the session did not succeed"),
              std::string::npos)
        << testsupport::readText(work / "out.txt");
    EXPECT_EQ(testsupport::readText(recording), recorded);
    EXPECT_EQ(testsupport::readText(expected), draws);

    // A recording that could not be written at the end is refused before the session.
    EXPECT_EQ(xvfbPlay("--config " + quoted(work / "config.cfg") + " --after 3 --record /dev/null"), 2);
    EXPECT_NE(testsupport::readText(work / "out.txt").find("--record: /dev/null is not a regular file"),
              std::string::npos)
        << testsupport::readText(work / "out.txt");
    EXPECT_EQ(testsupport::readText(work / "out.txt").find("session ended"), std::string::npos);
}
