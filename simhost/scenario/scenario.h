// A scenario: a scripted match that the frame loop plays against a plugin.
// This is the parsed, checked form of a scenario file; every field has its
// default filled in.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/projection.h"
#include "game/car_path.h"
#include "game/match_definition.h"
#include "game/world.h"
#include "pluginsdk/value_types.h"

namespace simhost {

// The frames a second of a scenario, a recording and a scripted session unless they say otherwise.
inline constexpr double defaultFrameRate = 60.0;
// Where a camera following a car sits unless a scenario says otherwise (the window's chase camera
// too): this far behind the car along its direction of travel, this high.
inline constexpr double followCameraDistance = 280.0;
inline constexpr double followCameraHeight = 110.0;

struct MatchScript {
    double secondsRemaining = matchLength;
    int score[teamCount] = {0, 0};
    double kickoffDelay = defaultKickoffDelay;
    bool kickoffAtStart = false;
};

struct CameraKeyframe {
    double t = 0.0;
    Vector location;
    Rotator rotation;  // given, or aimed from look_at when the file was read
    float fov = 90.0F;
};

struct FollowCamera {
    std::string car;
    double distance = followCameraDistance;
    double height = followCameraHeight;
    float fov = 90.0F;
};

struct PadScript {
    Vector location;
    float radius = padPickupRadius;
    float respawn = padRespawnSeconds;
    float boost = boostLimit;
};

enum class EventType { Pickup, Replay, Reset, Hook, Console, GameState, Goal, Boost, BallState, CarState, Expect };

// A place something is expected at, and how far from it it may be.
struct ExpectedPlace {
    Vector location;
    float within = 0.0F;
};

// A text expected among a frame's draws, anywhere or with the centre of its cell within `within`
// pixels of `around`.
struct ExpectedDraw {
    std::string text;
    std::optional<Vector2F> around;  // its "near"
    float within = 0.0F;
};

// What an expect event holds true once its frame has played: each part it gives is checked, and
// each that fails is said with the event's message.
struct Expectation {
    std::string message;                 // the author's words for what is checked; none: the part's own
    std::optional<std::string> console;  // a regular expression a console line since the expect before matches
    std::optional<ExpectedDraw> draw;
    std::optional<ExpectedPlace> ball;
    std::optional<ExpectedPlace> carPlace;  // of the event's car
    std::optional<float> carBoost;          // of the event's car, within expectedBoostWithin
    std::optional<std::array<int, 2>> score;
    std::optional<std::string> hook;  // a function fired since the expect before
};
// How far an expected boost amount may be from the car's: half a unit, as a HUD rounds it.
inline constexpr float expectedBoostWithin = 0.5F;

struct ScenarioEvent {
    double t = 0.0;
    EventType type = EventType::Reset;
    std::string car;                  // pickup by a named car; the scorer of a goal; the car a boost or car event sets
    std::optional<Vector> location;   // pickup by a car at that place; where a ball or car event puts it
    std::optional<Vector> velocity;   // ball, car
    std::optional<Vector> spin;       // ball
    std::optional<Rotator> rotation;  // car
    std::optional<float> boost;       // car
    std::string functionName;         // hook
    std::string command;              // console
    bool present = true;              // game_state
    int team = 0;                     // goal
    float amount = 0.0F;              // boost
    Expectation expectation;          // expect
};

struct Scenario {
    std::filesystem::path file;
    double duration = 0.0;
    double fps = defaultFrameRate;
    double clockStart = 0.0;
    ScreenSize screen;
    std::vector<std::filesystem::path> plugins;              // in load order, resolved against the file's folder
    std::vector<std::pair<std::string, std::string>> cvars;  // in file order
    std::vector<CarScript> cars;
    std::variant<std::vector<CameraKeyframe>, FollowCamera> camera;  // no keyframes: the fixed default view
    std::optional<std::vector<PadScript>> pads;                      // none: the six large pads
    std::string localCar;  // the player's car; none: the car a follow camera follows
    BallScript ball;
    MatchScript match;
    bool autoPickups = true;
    std::vector<ScenarioEvent> events;  // in file order
    // The frames whose draws --expect holds (written and compared); none: every frame.
    std::optional<std::vector<std::size_t>> expectFrames;

    // Frame k is at k / fps, for k = 0 ... floor(duration * fps).
    std::size_t frameCount() const;
    double frameTime(std::size_t frame) const { return static_cast<double>(frame) / fps; }
};

}  // namespace simhost
