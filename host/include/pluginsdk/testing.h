// A live simulated match for a plugin's own tests, in C++: set the match up (a scenario file, its
// JSON, or a builder), load plugin modules through their exported records as simhost loads them,
// step frames (each the same seven steps as `simhost run`), act between frames, and read the world,
// the draws, the console and the hooks fired. Link pluginsdk::testing (pkg-config
// pluginsdk-testing); it works with any test framework: it returns values, and throws only for a
// scenario, a builder or an event a test got wrong (ScenarioRefused, with the host's one line).
// A crash in a plugin ends the test's process, after the host's line naming the plugin, the call
// and the frame; run each test in its own process (pluginsdk_add_tests does) to fail that one only.
// The first match a process makes installs the host's crash handlers for the process, and the
// thread that makes it is the host's thread: every match is to be used from that thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pluginsdk/value_types.h"

#if defined(_WIN32)
#define PLUGINSDK_TESTING_API
#else
#define PLUGINSDK_TESTING_API __attribute__((visibility("default")))
#endif

namespace pluginsdk::testing {

// A scenario, a builder's match or a fired event the host refused: what() is its one line, naming
// the source, the JSON path and what was expected there.
class PLUGINSDK_TESTING_API ScenarioRefused : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

enum class DrawKind { Text, Line, Box, Fill };

// One draw call of a frame, as the canvas recorded it.
struct PLUGINSDK_TESTING_API Draw {
    std::string plugin;  // the class name of the plugin that drew it
    DrawKind kind = DrawKind::Text;
    std::string text;
    Vector2F position;  // the canvas position at the call: a text's or box's top-left, a line's start
    Vector2F end;       // a line's end
    Vector2F size;      // a box's
    float scaleX = 1.0F;
    float scaleY = 1.0F;
    float width = 1.0F;  // a line's
    LinearColor color;   // channels 0 to 255, as set

    // The centre of what it covers: a text's cells (8 by 14 pixels a character at scale 1), a box,
    // a line's midpoint.
    Vector2F centre() const;
    // "Padwatch text "10" centred at (960.0, 540.0), scale 3.66 x 3.66, colour (255, 48, 48, 255)".
    std::string describe() const;
};

// The draws of one frame, with the matchers a test asks them.
class PLUGINSDK_TESTING_API Draws {
public:
    Draws() = default;
    Draws(std::size_t frame, double t, std::vector<Draw> draws) : frameIndex(frame), time(t), list(std::move(draws)) {}

    std::size_t frame() const { return frameIndex; }
    double t() const { return time; }
    const std::vector<Draw>& all() const { return list; }
    bool empty() const { return list.empty(); }
    std::size_t size() const { return list.size(); }

    // Every text draw; with `text`, those of exactly that text.
    std::vector<Draw> texts(std::optional<std::string_view> text = std::nullopt) const;
    // The draws one plugin made.
    Draws of(std::string_view plugin) const;
    // The draw of `text` whose centre is nearest `point`, when that is within `within` pixels.
    std::optional<Draw> textNear(std::string_view text, Vector2F point, float within) const;
    // The frame and every draw, a line each: what a failing test prints.
    std::string describe() const;

private:
    std::size_t frameIndex = 0;
    double time = 0.0;
    std::vector<Draw> list;
};

enum class LineKind { Log, Warning, Error };

struct ConsoleLine {
    LineKind kind = LineKind::Log;
    std::string text;  // as written: an error line starts "error: ", a warning "warning: "
};

// A function the host fired (a pickup, a goal, a touch, a kickoff...), before its hooks ran.
struct FiredHook {
    std::string function;
    std::string caller;          // the car's name; empty when there was no car
    std::size_t frame = 0;       // the frame it was fired in, or (between frames) the next frame's
    bool betweenFrames = false;  // fired by an act of the test's, or a load, between frames
};

// A place in the match's history: console lines and hooks since it are asked for with it.
struct Mark {
    std::size_t consoleLines = 0;
    std::size_t hooks = 0;
};

// How a load went: the plugin's name (its record's class name) once loaded, else the host's line
// saying which check failed.
struct PluginLoad {
    bool loaded = false;
    std::string name;
    std::string error;

    explicit operator bool() const { return loaded; }
};

struct BallView {
    Vector location;
    Vector velocity;
    Vector angularVelocity;   // radians per second
    std::string lastToucher;  // the car's name; empty when none touched it since the last kickoff
};

struct CarView {
    std::string name;
    int team = 0;
    Vector location;
    Vector velocity;
    Rotator rotation;
    float boost = 0.0F;
    bool onGround = true;
    ControllerInput input;  // what its driver holds (a car driven by inputs)
};

struct PadView {
    Vector location;
    bool available = true;
};

struct Score {
    int blue = 0;
    int orange = 0;
};

// What a write to a car or the ball sets: each part given.
struct StateWrite {
    std::optional<Vector> location = std::nullopt;
    std::optional<Vector> velocity = std::nullopt;
    std::optional<Vector> angularVelocity = std::nullopt;  // the ball's only
    std::optional<Rotator> rotation = std::nullopt;        // a car's only
    std::optional<float> boost = std::nullopt;             // a car's only
};

class MatchBuilder;

class PLUGINSDK_TESTING_API Match {
public:
    // A scenario file, read as `simhost run` reads it; relative paths in it are the file's.
    static Match fromFile(const std::filesystem::path& scenario);
    // A scenario's JSON; `folder` anchors its relative plugin paths (none: the current folder).
    static Match fromJson(std::string_view json, const std::filesystem::path& folder = {});

    // A match moved from is empty: it may only be assigned to or destroyed.
    Match(Match&&) noexcept;
    Match& operator=(Match&&) noexcept;
    ~Match();  // every plugin unloaded, as at the end of a run

    // Plugins, loaded and unloaded as simhost does: the same checks, and the same line when one
    // is refused (also on the console). The scenario's cvars are applied before the first frame,
    // once, as a run applies them once every plugin is loaded.
    PluginLoad load(const std::filesystem::path& module);
    // The modules the scenario names ("plugin"), in order, stopping at the first refused.
    PluginLoad loadScenarioPlugins();
    bool unload(std::string_view plugin);
    PluginLoad reload(std::string_view plugin);
    std::vector<std::string> plugins() const;  // in load order

    // Steps, a whole frame at a time; each false when the scenario's duration ended it first.
    bool advanceFrames(std::size_t frames = 1);
    // Every frame up to the last at or before `seconds` of scenario time.
    bool advanceTo(double seconds);
    // Frame by frame until `condition` holds after one, for at most `limitSeconds` more of game
    // time: whether it came to hold.
    bool advanceUntil(const std::function<bool(const Match&)>& condition, double limitSeconds);
    std::size_t framesPlayed() const;
    double time() const;  // the last frame's scenario time (0 before the first)

    // Acts, between frames: each takes effect at once, at the last frame's time, as a scenario
    // event of that frame would; the next step plays on from it. A console line or a cvar is false
    // when the console refused it (its error line is in errorsSince).
    bool console(std::string_view line);
    bool setCvar(std::string_view name, std::string_view value);
    std::optional<std::string> cvar(std::string_view name) const;
    // A scenario event as JSON ({"type": "pickup", "car": "Blue"}, with no "t": it fires now): any
    // type but expect.
    void fire(std::string_view event);
    // False (and nothing written) for a car the match does not have, or a ball it does not have.
    bool writeBall(const StateWrite& write);
    bool writeCar(std::string_view car, const StateWrite& write);
    // A car driven by inputs holds `input` from the next tick on; false for a car that inputs do
    // not drive (one on a path) or that the match does not have.
    bool setInput(std::string_view car, const ControllerInput& input);

    // The world after the last frame.
    std::optional<BallView> ball() const;
    std::optional<CarView> car(std::string_view name) const;
    std::vector<CarView> cars() const;
    std::vector<PadView> pads() const;
    Score score() const;
    float clock() const;  // GetSecondsElapsed
    bool inCountdown() const;
    // Where a world point is on the screen through the last frame's camera.
    Vector2F project(Vector world) const;

    // Draws: of the last frame (until the match is gone), and of any frame played (empty for one not
    // played).
    const Draws& draws() const;
    Draws drawsOf(std::size_t frame) const;
    // The console, the hooks fired and the error lines (a plugin's exception caught at the
    // boundary, a refused call, a refused load), since a mark.
    Mark mark() const;
    std::vector<ConsoleLine> consoleSince(Mark since = {}) const;
    std::vector<FiredHook> hooksSince(Mark since = {}) const;
    std::vector<std::string> errorsSince(Mark since = {}) const;
    // The scenario's own expect events due by the last frame that failed, a line for each failed
    // part, as `simhost run` says them.
    std::vector<std::string> expectFailures() const;
    // The scenario's expect events not checked yet (due after the last frame played): a test that
    // relies on them plays on until this is 0.
    std::size_t expectsUnchecked() const;
    // The config file's text as the host would save it now: every persisted variable's value.
    std::string savedConfig() const;
    // The last frame's draws and the world in brief, for a failing test's message.
    std::string describe() const;

private:
    friend class MatchBuilder;
    struct State;
    explicit Match(std::unique_ptr<State> state);
    static Match fromText(const std::string& text, const std::filesystem::path& source);
    std::unique_ptr<State> state;
};

// A match set up in code: what a scenario file would say, checked as a scenario is.
class PLUGINSDK_TESTING_API MatchBuilder {
public:
    MatchBuilder();
    MatchBuilder(const MatchBuilder&);
    MatchBuilder& operator=(const MatchBuilder&);
    ~MatchBuilder();

    MatchBuilder& duration(double seconds);  // 60 unless given
    MatchBuilder& fps(double framesPerSecond);
    MatchBuilder& screen(int width, int height);
    // A car standing at `location`; on a path of points (t, location); or driven by inputs
    // (setInput), starting at rest at `location` facing `rotation`.
    MatchBuilder& car(std::string_view name, Vector location, int team = 0);
    MatchBuilder& carOnPath(std::string_view name, const std::vector<std::pair<double, Vector>>& path, int team = 0);
    MatchBuilder& controlledCar(std::string_view name, Vector location, int team = 0, Rotator rotation = {});
    MatchBuilder& ball(Vector location, Vector velocity = {}, Vector angularVelocity = {});
    MatchBuilder& noBall();
    MatchBuilder& pads(const std::vector<Vector>& locations);  // replacing the six large pads
    MatchBuilder& standardPads();                              // all 34
    MatchBuilder& cvar(std::string_view name, std::string_view value);
    MatchBuilder& camera(Vector location, Vector lookAt, float fov = 90.0F);
    MatchBuilder& kickoffAtStart(bool kickoff = true);
    // Any other scenario event, as JSON with its "t".
    MatchBuilder& event(std::string_view json);

    // The scenario's JSON, as a file would hold it.
    std::string json() const;
    Match start() const;

private:
    struct Document;
    std::unique_ptr<Document> document;
};

}  // namespace pluginsdk::testing
