// Scenario files: what they may say, how they are refused, and how the frame
// loop plays them against the real module.
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>

#include <ostream>

#include <gtest/gtest.h>

#include "input/json_reader.h"
#include "scenario/scenario_format.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "scenario/scene_motion.h"
#include "session/frame.h"
#include "support/padwatch_host.h"

namespace {

using simhost::parseScenario;
using simhost::ScenarioError;

// SCENARIO_DIR comes from the build and points at the folder of scenario files these tests play.
std::filesystem::path scenarioFile(const char* name) { return std::filesystem::path(SCENARIO_DIR) / name; }

// One file that sets nearly every key, named as if it were in /data so that relative plugin paths
// resolve against that folder.
TEST(ScenarioFile, ACommonScenarioIsReadKeyByKey) {
    const auto s = parseScenario(R"({
        "duration": 2.5, "fps": 30, "clock_start": 100, "screen": [1280, 720], "plugin": "mods/libmine.so",
        "cvars": {"scale": "3", "enable": "1"},
        "cars": [{"name": "a", "path": [{"t": 0, "location": [1, 2, 3]}, {"t": 1, "location": [4, 5, 6]}]}],
        "camera": [{"t": 0, "location": [0, 0, 100], "rotation": [10, 20, 30], "fov": 80},
                   {"t": 1, "location": [0, 0, 100], "look_at": [100, 100, 100]}],
        "pads": [{"location": [7, 8, 9], "radius": 50, "respawn": 4}],
        "auto_pickups": false,
        "events": [{"t": 0.5, "type": "pickup", "car": "a"}, {"t": 1, "type": "pickup", "location": [1, 1, 1]},
                   {"t": 1, "type": "replay"}, {"t": 1, "type": "reset"}, {"t": 2, "type": "hook", "name": "F"},
                   {"t": 2, "type": "console", "command": "enable 0"},
                   {"t": 2, "type": "game_state", "present": false}]
    })",
                                 "/data/match.json");
    EXPECT_EQ(s.duration, 2.5);
    EXPECT_EQ(s.fps, 30);
    // The count includes the frame at t = 0 as well as the last one: 2.5 s at 30 fps gives 75
    // steps plus 1, so 76 frames.
    EXPECT_EQ(s.frameCount(), 76U);
    EXPECT_EQ(s.clockStart, 100);
    EXPECT_EQ(s.screen.width, 1280);
    // The relative module path is joined onto the scenario file's own folder.
    EXPECT_EQ(s.plugins, std::vector<std::filesystem::path>{"/data/mods/libmine.so"});
    ASSERT_EQ(s.cvars.size(), 2U);
    EXPECT_EQ(s.cvars[0].first, "scale") << "cvars keep file order";
    ASSERT_EQ(s.cars.size(), 1U);
    EXPECT_EQ(s.cars[0].path[1].location.Z, 6.0F);
    const auto& keyframes = std::get<std::vector<simhost::CameraKeyframe>>(s.camera);
    EXPECT_EQ(keyframes[0].rotation.Roll, 30);
    EXPECT_EQ(keyframes[0].fov, 80.0F);
    // The second keyframe gives no fov and falls back to 90.
    EXPECT_EQ(keyframes[1].fov, 90.0F);
    // Looking from (0, 0, 100) toward (100, 100, 100) is 45 degrees of yaw; at 65536 units a turn
    // that is 8192, and the equal heights give a pitch of 0.
    EXPECT_EQ(keyframes[1].rotation.Yaw, 8192) << "look_at aims 45 degrees to the left";
    EXPECT_EQ(keyframes[1].rotation.Pitch, 0);
    ASSERT_TRUE(s.pads.has_value());
    EXPECT_EQ((*s.pads)[0].radius, 50.0F);
    EXPECT_FALSE(s.autoPickups);
    // Events keep file order, which is how the indices below pick each one by type.
    ASSERT_EQ(s.events.size(), 7U);
    EXPECT_EQ(s.events[0].car, "a");
    EXPECT_TRUE(s.events[1].location.has_value());
    EXPECT_EQ(s.events[4].functionName, "F");
    EXPECT_EQ(s.events[5].command, "enable 0");
    EXPECT_FALSE(s.events[6].present);
}

// plugin may be a string or a list of them. Relative entries join the file's folder, absolute ones
// stay as they are, and the list keeps file order.
TEST(ScenarioFile, PluginListLoadsInFileOrderEachAgainstTheFilesFolder) {
    const auto s =
        parseScenario(R"({"duration": 1, "plugin": ["b/libsecond.so", "/abs/libfirst.so"]})", "/data/match.json");
    EXPECT_EQ(s.plugins, (std::vector<std::filesystem::path>{"/data/b/libsecond.so", "/abs/libfirst.so"}));
}

TEST(ScenarioFile, DefaultsFillEverythingButDuration) {
    const auto s = parseScenario(R"({"duration": 1})", "min.json");
    EXPECT_EQ(s.fps, 60);
    // One second at the default 60 fps gives 60 steps plus the frame at t = 0, so 61 frames.
    EXPECT_EQ(s.frameCount(), 61U);
    EXPECT_EQ(s.clockStart, 0);
    EXPECT_EQ(s.screen.width, 1920);
    EXPECT_EQ(s.screen.height, 1080);
    EXPECT_TRUE(s.plugins.empty());
    EXPECT_FALSE(s.pads);
    EXPECT_TRUE(s.autoPickups);
    EXPECT_TRUE(std::get<std::vector<simhost::CameraKeyframe>>(s.camera).empty());
    // With no keyframes the camera sits 5000 units down the -y axis, and a yaw of 16384 (a quarter
    // turn) faces +y toward the origin.
    const auto pose = simhost::keyframedCameraAt({}, 0.0);
    EXPECT_EQ(pose.location.Y, -5000.0F);
    EXPECT_EQ(pose.rotation.Yaw, 16384) << "the default view looks at the origin";
}

// Every key of the format's table is read: a value no key takes, put under it in a file that is
// otherwise sound, is refused at that key's place. A key the reader passed over would let it through.
TEST(ScenarioFile, EveryKeyOfTheTableIsRead) {
    using simhost::Json;
    // Car "a", with a one-point path, is the car that every sound file starts with.
    const Json car = Json::parse(R"({"name": "a", "path": [{"t": 0, "location": [0, 0, 0]}]})");
    // Builds a sound file from the keys in rest. It sets duration to 1 and puts car "a" first,
    // ahead of any cars rest lists, which is why an extra car sits at index 1.
    const auto file = [&](const char* rest) {
        Json document = Json::parse(rest);
        document["duration"] = 1;
        Json cars = Json::array({car});
        for (const Json& more : document.value("cars", Json::array())) cars.push_back(more);
        document["cars"] = cars;
        return document;
    };
    // A sound file for each object, where the object sits in it, and its place in refusals.
    struct Home {
        Json document;
        std::string pointer;
        std::string place;
    };
    // Keyed by the object names that scenarioObjects() reports; each file holds one sound instance
    // of its object.
    std::map<std::string, Home> homes{
        {"scenario", {file("{}"), "", "$"}},
        {"car", {file("{}"), "/cars/0", "$.cars[0]"}},
        {"path point", {file("{}"), "/cars/0/path/0", "$.cars[0].path[0]"}},
        {"control point",
         {file(R"({"cars": [{"name": "c", "location": [0, 0, 17], "controls": [{"t": 0}]}]})"), "/cars/1/controls/0",
          "$.cars[1].controls[0]"}},
        {"ball", {file(R"({"ball": {}})"), "/ball", "$.ball"}},
        {"ball path point",
         {file(R"({"ball": {"path": [{"t": 0, "location": [0, 0, 0]}]}})"), "/ball/path/0", "$.ball.path[0]"}},
        {"camera keyframe",
         {file(R"({"camera": [{"t": 0, "location": [0, 0, 0], "rotation": [0, 0, 0]}]})"), "/camera/0", "$.camera[0]"}},
        {"follow camera", {file(R"({"camera": {"follow": "a"}})"), "/camera", "$.camera"}},
        {"pad", {file(R"({"pads": [{"location": [0, 0, 0]}]})"), "/pads/0", "$.pads[0]"}},
        {"match", {file(R"({"match": {}})"), "/match", "$.match"}},
        {"expect event",
         {file(R"({"events": [{"t": 0, "type": "expect", "score": [0, 0]}]})"), "/events/0", "$.events[0]"}},
        {"expected draw",
         {file(R"({"events": [{"t": 0, "type": "expect", "draw": {"text": "x"}}]})"), "/events/0/draw",
          "$.events[0].draw"}},
        {"expected ball",
         {file(R"({"events": [{"t": 0, "type": "expect", "ball": {"location": [0, 0, 0]}}]})"), "/events/0/ball",
          "$.events[0].ball"}},
    };
    // The fields each event type needs to be sound apart from t and type, which the loop below
    // adds.
    const std::map<std::string, const char*> soundEvents{
        {"pickup", R"({"car": "a"})"},
        {"replay", "{}"},
        {"reset", "{}"},
        {"hook", R"({"name": "F"})"},
        {"console", R"({"command": "x"})"},
        {"game_state", R"({"present": true})"},
        {"goal", R"({"team": 0})"},
        {"boost", R"({"car": "a", "amount": 1})"},
        {"ball", R"({"location": [0, 0, 0]})"},
        {"car", R"({"car": "a", "boost": 1})"},
        {"expect", R"({"score": [0, 0]})"},
    };
    std::map<std::string, std::vector<std::string_view>> keysOf;
    // Every object the format table lists must have a sound file here; a new object with no entry
    // stops the test rather than going unchecked.
    for (const simhost::ScenarioObject& object : simhost::scenarioObjects()) {
        ASSERT_TRUE(homes.contains(object.name)) << "no sound file holds a " << object.name;
        keysOf[object.name] = object.keyNames;
    }
    // Each event kind gets its own home, "event <kind>", whose only event sits at /events/0 and
    // whose keys are that kind's keys.
    for (const simhost::EventKind& kind : simhost::eventKinds()) {
        ASSERT_TRUE(soundEvents.contains(kind.name)) << "no sound event of type " << kind.name;
        Json event = Json::parse(soundEvents.at(kind.name));
        event["t"] = 0;
        event["type"] = kind.name;
        const std::string object = "event " + kind.name;
        homes[object] = {file("{}"), "/events/0", "$.events[0]"};
        homes[object].document["events"] = Json::array({event});
        keysOf[object] = kind.keyNames;
    }
    // Keys a file gives only instead of another: the key the sound file drops for them, and what it
    // gives beside them.
    struct Instead {
        const char* drops;
        const char* gives;
    };
    // A car's location, rotation and velocity are checked on a controls car, so the copy drops
    // path and adds an empty controls list and a location.
    const Instead forControls{"path", R"({"controls": [], "location": [0, 0, 17]})"};
    const std::map<std::pair<std::string, std::string_view>, Instead> instead{
        {{"camera keyframe", "look_at"}, {"rotation", "{}"}},
        {{"event pickup", "location"}, {"car", "{}"}},
        {{"car", "controls"}, {"path", R"({"location": [0, 0, 17]})"}},
        {{"car", "location"}, forControls},
        {{"car", "rotation"}, forControls},
        {{"car", "velocity"}, forControls},
    };
    // Each sound file must parse. Then every key of its object is set in turn to a nested array
    // that no key accepts, and the refusal must point at that key.
    for (const auto& [object, home] : homes) {
        EXPECT_NO_THROW(parseScenario(home.document.dump(), "sound.json")) << object;
        for (const std::string_view key : keysOf.at(object)) {
            Json document = home.document;
            Json& fields = document[Json::json_pointer(home.pointer)];
            if (const auto other = instead.find({object, key}); other != instead.end()) {
                fields.erase(other->second.drops);
                fields.update(Json::parse(other->second.gives));
            }
            // An array of arrays of an empty array: no key of the table accepts this value, so a
            // key that is actually read has to refuse it.
            fields[std::string(key)] = Json::parse("[[[]]]");
            const std::string place = home.place + "." + std::string(key);
            try {
                parseScenario(document.dump(), "bad.json");
                ADD_FAILURE() << object << "'s key " << key << " is in the table but nothing reads it";
            } catch (const ScenarioError& error) {
                const std::string message = error.what();
                // The place must appear after ": " and be followed by ':', '[' or '.'. Then
                // "$.cars[0].path" matches its own key, or a spot inside it, and not a longer key
                // that starts the same way.
                const std::size_t at = message.find(": " + place);
                const std::size_t after = at + 2 + place.size();
                // at is checked first, so after is only used when the place was found, and after <
                // size keeps the character lookup inside the message.
                EXPECT_TRUE(at != std::string::npos && after < message.size() &&
                            std::string_view(":[.").find(message[after]) != std::string_view::npos)
                    << object << "'s key " << key << ": " << message;
            }
        }
    }
}

// Builds depth opening brackets followed by depth closing ones; nested(2) is "[[]]".
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// One refused input: what names the case, json is the text parsed as "bad.json", and message is
// the exact error text expected.
struct BadFile {
    const char* what;
    std::string json;
    const char* message;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }

class BadScenario : public testing::TestWithParam<BadFile> {};

// The whole message is compared, file name and place included, so a change to any refusal wording
// shows up here.
TEST_P(BadScenario, IsRefusedWithFilePathAndExpectation) {
    try {
        parseScenario(GetParam().json, "bad.json");
        FAIL() << "accepted";
    } catch (const ScenarioError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Most messages read "file: place: expected ..., found ...". Syntax errors carry line:column
// instead of a place, and overflow and excess depth have no place at all. Depth over 256 is
// refused before any key is checked, even beneath an unknown key. The 255 brackets under
// "duration" make 256 levels in all, which is allowed, and that value is refused as a number but
// printed cut short. A one-million-byte key keeps its first 40 bytes (1000000 − 999960), and the
// long string value keeps 37.
INSTANTIATE_TEST_SUITE_P(
    Scenario, BadScenario,
    testing::Values(
        BadFile{"missing_duration", R"({"fps": 30})",
                "bad.json: $: a scenario needs \"duration\": the seconds to simulate"},
        BadFile{"wrong_type", R"({"duration": "long"})",
                "bad.json: $.duration: expected a number, found string \"long\""},
        BadFile{"unknown_key", R"({"duration": 1, "gravity": 9})",
                "bad.json: $.gravity: no such key (allowed here: duration, fps, clock_start, screen, plugin, cvars, "
                "cars, camera, pads, auto_pickups, ball, local_car, match, events, expect_frames)"},
        BadFile{"bad_event_type", R"({"duration": 1, "events": [{"t": 0, "type": "reset"}, {"t": 1, "type": "jump"}]})",
                "bad.json: $.events[1].type: expected one of pickup, replay, reset, hook, console, game_state, goal, "
                "boost, ball, car, expect, found string \"jump\""},
        BadFile{"keyframes_not_increasing",
                R"({"duration": 1, "camera": [{"t": 0, "location": [0,0,0], "rotation": [0,0,0]},
                                             {"t": 0, "location": [0,0,0], "rotation": [0,0,0]}]})",
                "bad.json: $.camera[1].t: expected a time after the previous keyframe's 0, found number 0"},
        BadFile{"path_not_increasing",
                R"({"duration": 1, "cars": [{"name": "a", "path": [{"t": 2, "location": [0,0,0]},
                                                                  {"t": 1, "location": [0,0,0]}]}]})",
                "bad.json: $.cars[0].path[1].t: expected a time after the previous point's 2, found number 1"},
        BadFile{"short_vector", R"({"duration": 1, "pads": [{"location": [1, 2]}]})",
                "bad.json: $.pads[0].location: expected an array of three numbers [x, y, z], found array [1,2]"},
        BadFile{"follow_unknown_car", R"({"duration": 1, "camera": {"follow": "ghost"}})",
                "bad.json: $.camera.follow: expected the name of a car in \"cars\", found string \"ghost\""},
        BadFile{"pickup_unknown_car", R"({"duration": 1, "events": [{"t": 0, "type": "pickup", "car": "ghost"}]})",
                "bad.json: $.events[0].car: expected the name of a car in \"cars\", found string \"ghost\""},
        BadFile{"extra_event_key", R"({"duration": 1, "events": [{"t": 0, "type": "reset", "car": "a"}]})",
                "bad.json: $.events[0].car: no such key (allowed here: t, type)"},
        BadFile{"empty_plugin_list", R"({"duration": 1, "plugin": []})",
                "bad.json: $.plugin: expected a module path or a list of at least one, found array []"},
        BadFile{"plugin_list_with_a_number", R"({"duration": 1, "plugin": ["a.so", 3]})",
                "bad.json: $.plugin[1]: expected a string, found number 3"},
        BadFile{"zero_fps", R"({"duration": 1, "fps": 0})",
                "bad.json: $.fps: expected a number above 0, at most 1e+09, found number 0"},
        BadFile{"cvar_not_text", R"({"duration": 1, "cvars": {"scale": 3}})",
                "bad.json: $.cvars.scale: expected a string, found number 3"},
        BadFile{"number_overflow", R"({"duration": 7E777777777})",
                "bad.json: expected valid JSON: number overflow parsing '7E777777777'"},
        BadFile{"not_json", "{\"duration\": 1,\n  oops}",
                "bad.json:2:3: expected valid JSON: syntax error while parsing object key - invalid literal; "
                "expected string literal"},
        // Input built to hurt the reader: nesting deep enough to overflow a recursive walk, keys that
        // would flood or drive a terminal if echoed raw.
        BadFile{"deep_under_unknown_key", R"({"junk": )" + nested(100000) + R"(, "duration": 1})",
                "bad.json: expected JSON nested at most 256 levels deep, found deeper nesting"},
        BadFile{"deep_bad_value", R"({"duration": )" + nested(100000) + "}",
                "bad.json: expected JSON nested at most 256 levels deep, found deeper nesting"},
        BadFile{"deepest_allowed_bad_value", R"({"duration": )" + nested(255) + "}",
                "bad.json: $.duration: expected a number, found array [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[..."},
        BadFile{"escape_in_key", "{\"duration\": 1, \"\\u001b[2J\": 0}",
                "bad.json: $.\\x1b[2J: no such key (allowed here: duration, fps, clock_start, screen, plugin, "
                "cvars, cars, camera, pads, auto_pickups, ball, local_car, match, events, expect_frames)"},
        BadFile{"huge_key", R"({"duration": 1, ")" + std::string(1000000, 'k') + R"(": 0})",
                "bad.json: $.kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk... (999960 bytes cut): no such key (allowed "
                "here: duration, fps, clock_start, screen, plugin, cvars, cars, camera, pads, auto_pickups, ball, "
                "local_car, match, events, expect_frames)"},
        BadFile{"huge_string_value", R"({"duration": ")" + std::string(1000000, 'v') + R"("})",
                "bad.json: $.duration: expected a number, found string "
                "\"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv... (999963 bytes cut)\""}),
    testing::PrintToStringParamName());

// A file over 64 MiB and /dev/zero, which never ends, are both refused with the same message and
// not read. Every message starts with the path as given.
TEST(ScenarioFile, InputBeyondTheSizeLimitIsRefusedUnread) {
    const auto work = testsupport::freshTestFolder("simhost_scenario_limits_");
    const auto huge = work / "huge.json";
    // Clears any huge.json left in the folder, so the file written next starts empty and the
    // resize below builds it fresh.
    std::filesystem::remove(huge);
    std::ofstream(huge) << R"({"duration": 1})";
    std::filesystem::resize_file(huge, (std::size_t{64} << 20) + 1);  // sparse: no disk, no time
    // Four cases: over the limit by one byte, an endless stream, a directory, and a path that does
    // not exist.
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {huge, ": expected at most 64 MiB of input, found more; not read"},
        {"/dev/zero", ": expected at most 64 MiB of input, found more; not read"},
        {work, ": expected a file, found a directory"},
        {work / "missing.json", ": cannot be read: No such file or directory"},
    };
    for (const auto& [file, message] : cases) {
        try {
            simhost::readScenario(file);
            ADD_FAILURE() << file << " accepted";
        } catch (const ScenarioError& error) {
            EXPECT_EQ(std::string(error.what()), file.string() + message);
        }
    }
    // Deletes the folder along with the sparse file in it.
    std::filesystem::remove_all(work);
}

// Plays a scenario file against Padwatch in-process.
class Played : public testing::Test {
protected:
    // Set by play() and read by the tests for frame times and frame counts.
    simhost::Scenario scenario;
    std::unique_ptr<testsupport::PadwatchHost> padwatch;
    // Built on padwatch's host, so it must be created after padwatch and reset along with it.
    std::unique_ptr<simhost::ScenarioPlayer> player;
    // Sized by play() to the scenario's screen.
    simhost::RecordingCanvas canvas;

    // Order matters: the player needs the host that the new PadwatchHost owns, and the scenario's
    // cvars are applied only after the player is bound to it.
    void play(const char* name) {
        scenario = simhost::readScenario(scenarioFile(name));
        padwatch = std::make_unique<testsupport::PadwatchHost>();
        player = std::make_unique<simhost::ScenarioPlayer>(padwatch->host, scenario);
        canvas = simhost::RecordingCanvas(scenario.screen);
        player->applyCvars();
    }
    // Plays frame k and returns the calls the canvas holds after it; the tests read them before
    // playing the next frame.
    const std::vector<simhost::DrawCall>& frame(std::size_t k) {
        simhost::playFrame(*player, k, canvas);
        return canvas.calls();
    }
};

// event_order.json runs at 4 frames a second, so frame 2 is t = 0.5 and frame 4 is t = 1.
TEST_F(Played, EventsDueAtAFrameFireBeforeItsDrawables) {
    play("event_order.json");
    EXPECT_TRUE(frame(0).empty());
    EXPECT_TRUE(frame(1).empty());
    const auto& drawn = frame(2);  // t = 0.5: the pickup and "scale 2" fire first
    ASSERT_EQ(drawn.size(), 1U);
    EXPECT_EQ(drawn[0].text, "10");
    // scale 2 comes out as a draw scale of 1.8, the text scale times 0.9.
    EXPECT_FLOAT_EQ(drawn[0].scaleX, 2.0F * 0.9F);
    EXPECT_TRUE(frame(3).empty()) << "game state gone at 0.75";
    EXPECT_EQ(padwatch->padwatch().pickupTimes.at(2), 0.5F);
    EXPECT_TRUE(frame(4).empty()) << "the game state returns, then the reset fires, in file order";
    EXPECT_EQ(padwatch->padwatch().pickupTimes.at(2), 0.0F);
}

// At 1 fps the frames fall at t = 0, 1 and 2. Each frame fires the events due by its time that
// have not fired yet, in the order the file lists them.
TEST(PlayedEvents, FireByTimeAcrossFramesAndInFileOrderWithinOne) {
    // Listed out of time order: the frame at t = 1 is the first to owe both early ones.
    const simhost::Scenario scenario = parseScenario(R"({"duration": 2, "fps": 1, "events": [
        {"t": 0.9, "type": "console", "command": "scale 3"},
        {"t": 0.1, "type": "console", "command": "scale"},
        {"t": 2.0, "type": "console", "command": "scale 4"},
        {"t": 1.5, "type": "console", "command": "scale"}]})",
                                                     "order.json");
    testsupport::PadwatchHost padwatch;
    simhost::ScenarioPlayer player(padwatch.host, scenario);
    // A baseline, so that only the lines these events print are compared.
    const std::size_t before = padwatch.consoleSize();
    simhost::RecordingCanvas canvas(scenario.screen);
    simhost::playFrame(player, 0, canvas);
    EXPECT_EQ(padwatch.consoleSize(), before);
    simhost::playFrame(player, 1, canvas);
    // Frame 1 owes t = 0.9 and t = 0.1. They fire as listed: "scale 3" sets the value without
    // printing, then the bare "scale" prints it.
    EXPECT_EQ(padwatch.consoleSince(before), std::vector<std::string>{"scale = 3"}) << "file order within the frame";
    simhost::playFrame(player, 2, canvas);
    // Frame 2 fires "scale 4" before the bare "scale", so the new line reads 4.
    EXPECT_EQ(padwatch.consoleSince(before), (std::vector<std::string>{"scale = 3", "scale = 4"}))
        << "t = 2.0 and t = 1.5 are both due at t = 2 and fire as listed";
}

// The drawn number is the whole seconds left of a 10-second timer, rounded up: at t = 4.9 there
// are 5.1 left, so it shows "6". Taken again at 12, at t = 21.9 there is 0.1 left, so it shows
// "1".
TEST_F(Played, AutomaticPickupsRespawnAndHookEvents) {
    play("respawn.json");
    // The parked car takes the pad at 0, and again each time it is back (respawn 12); the hook at 5
    // resets the first timer. What each named frame draws (10 frames a second, clock from 100):
    const std::map<std::size_t, const char*> expected = {
        {0, "10"},    // taken at t = 0
        {49, "6"},    // t = 4.9, still running
        {50, ""},     // t = 5: the reset hook cleared it
        {119, ""},    // t = 11.9: the pad is still away
        {120, "10"},  // t = 12: back, and taken at once
        {219, "1"},   // t = 21.9: the last whole second
        {220, ""},    // t = 22: ten seconds on, the timer is cleared
        {240, "10"},  // t = 24: taken for the third time
    };
    // Every frame is played, because the car's pickups happen only in the frames that are played;
    // only the named frames are checked.
    for (std::size_t k = 0; k < player->frameCount(); ++k) {
        const auto& calls = frame(k);
        const auto named = expected.find(k);
        if (named == expected.end()) continue;
        // An empty expected text means the frame must draw nothing.
        if (std::string(named->second).empty()) {
            EXPECT_TRUE(calls.empty()) << "frame " << k;
        } else {
            ASSERT_EQ(calls.size(), 1U) << "frame " << k;
            EXPECT_EQ(calls[0].text, named->second) << "frame " << k;
        }
    }
}

// follow_camera.json runs at 20 fps, so frame 20 is t = 1 and frame 60 is t = 3.
TEST_F(Played, TheFollowCameraSitsBehindTheCarAlongItsTravel) {
    play("follow_camera.json");
    frame(20);  // t = 1: at (1000, 0, 17) heading +x
    const auto& camera = padwatch->host.world().camera();
    // The camera sits 300 units behind the car along its heading and 100 above it: from (1000, 0,
    // 17) heading +x, that is (700, 0, 117).
    EXPECT_FLOAT_EQ(camera.pose.location.X, 700.0F);
    EXPECT_FLOAT_EQ(camera.pose.location.Y, 0.0F);
    EXPECT_FLOAT_EQ(camera.pose.location.Z, 117.0F);
    EXPECT_EQ(camera.pose.rotation.Yaw, 0);
    // Looking down 100 over 300 units, converted at 32768 units per pi radians and rounded.
    EXPECT_EQ(camera.pose.rotation.Pitch,
              static_cast<int>(std::lround(std::atan2(-100.0, 300.0) * 32768.0 / std::numbers::pi)));
    EXPECT_EQ(camera.pose.fov, 100.0F);
    // Now heading +y, so "behind" is 300 along -y: (2000, 700), with a yaw of a quarter turn.
    frame(60);  // t = 3: at (2000, 1000, 17) heading +y
    EXPECT_FLOAT_EQ(camera.pose.location.X, 2000.0F);
    EXPECT_FLOAT_EQ(camera.pose.location.Y, 700.0F);
    EXPECT_EQ(camera.pose.rotation.Yaw, 16384);
}

// The demo's frame-loop facts: pads taken as the cars reach them and kept away while they respawn,
// the console's colour and scale taking effect when their events fire, and the reset clearing all.
TEST_F(Played, TheDemoTakesPadsKeepsThemAwayAndResets) {
    play("demo.json");
    // A reference to the plugin's live vector, so each read below sees the state after the frames
    // played so far.
    const auto& timers = padwatch->padwatch().pickupTimes;
    std::size_t draws = 0;
    float padFourTaken = 0.0F;
    // demo.json runs at 60 fps: frame 60 is t = 1, frame 180 is t = 3, frame 719 is t = 11.98 and
    // frame 720 is t = 12.
    for (std::size_t k = 0; k < player->frameCount(); ++k) {
        const double t = scenario.frameTime(k);
        for (const auto& call : frame(k)) {
            ++draws;
            // From t = 5 the text is cyan (0, 229) and before then yellow (255, 255). The scale
            // cap rises from 5 to 8 at t = 8.5.
            const bool cyan = t >= 5.0;
            EXPECT_EQ(call.color.R, cyan ? 0.0F : 255.0F) << "t = " << t;
            EXPECT_EQ(call.color.G, cyan ? 229.0F : 255.0F) << "t = " << t;
            EXPECT_LE(call.scaleX, t >= 8.5 ? 8.0F : 5.0F) << "t = " << t;
        }
        if (k == 60) {  // t = 1: the orange car is on pad 4
            // Remembers when pad 4 was first taken, so that frame 180 can show the later pass left
            // it alone.
            padFourTaken = timers.at(4);
            EXPECT_GT(padFourTaken, 0.0F);
            EXPECT_LE(padFourTaken, 1.0F);
        }
        if (k == 180) {
            // Pad 4 was still away when the blue car crossed it, so its slot keeps the first time.
            EXPECT_EQ(timers.at(4), padFourTaken) << "blue crossed pad 4 at 2.5 while it was away";
        }
        if (k == 719) {
            EXPECT_NE(timers.at(2), 0.0F) << "pad 2, taken at about 4 s, still counts at 11.98";
        }
        if (k == 720) {
            for (const float slot : timers) EXPECT_EQ(slot, 0.0F) << "the reset at 12 clears every timer";
        }
    }
    // Over 300 draws keeps the colour and scale checks from passing with nothing drawn.
    EXPECT_GT(draws, 300U);
}

}  // namespace
