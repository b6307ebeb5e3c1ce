// `simhost play --record FILE.json`: the session written as a scenario that
// `simhost run` plays back. The player's car is written as a car with
// controls: where it started and a control point at each tick where what its
// driver held changed, so that a run drives it, and the ball it hits, to the
// bit; the camera as its exact poses, a keyframe for each frame where it moved
// and for the frame before each move that follows a rest (so that nothing is
// interpolated between two frames that differed); every command the user or
// the script entered as a console event at the frame it took effect in; the
// scenario's own keys (its cars, events, pads, ball, match) as they were; the
// variables' values the session began with (its config's and its scenario's
// cvars) as cvars; the window's size, 60 fps and the plugins loaded. Pickups
// stay the world's automatic ones.
//
// A scripted session's frame k is at k/60 s, as a run's frame k is, so its
// recording replays frame for frame. A person's session has frames of the
// time that passed; its recording holds those times, and a run of it samples
// them at 60 fps.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "canvas/projection.h"
#include "game/world.h"
#include "scenario/scenario.h"

namespace simhost {

inline constexpr double recordedFps = defaultFrameRate;
// The car a person or a script drives in `play`: it joins after the scenario's cars.
inline constexpr const char* drivenCarName = "player";
inline constexpr int drivenCarTeam = 1;
// Where it starts: on the right of the field, facing the orange goal.
inline constexpr Vector drivenCarStart{3584.0F, -1800.0F, 17.0F};
inline constexpr Rotator drivenCarRotation{0, 16384, 0};

class SessionRecording {
public:
    // `scenario`: the session's scenario document (an empty object without one); `plugins`: the
    // modules loaded when the session began, in order; `startingValues`: every variable, NAME and
    // value, that differed from its default when the first frame began (from the config or the
    // scenario's cvars), which the recording sets as its own cvars: a run of it uses no config.
    SessionRecording(nlohmann::ordered_json scenario, std::vector<std::filesystem::path> plugins,
                     std::vector<std::pair<std::string, std::string>> startingValues);

    // A command entered before the frame at `t` (a script's step, a line typed in the console).
    void command(double t, const std::string& command);
    // What the player's car's driver holds from the tick at `t` on: a change of it.
    void input(double t, const ControllerInput& held);
    // Frame k as it was played: the camera, and the canvas's size.
    void frame(std::size_t frame, double t, const CameraPose& camera, ScreenSize screen);

    // The scenario, with its plugin paths relative to the folder of `file`; also a note when the
    // window was resized, for the console.
    nlohmann::ordered_json scenarioFor(const std::filesystem::path& file) const;
    std::optional<std::string> resizeNote() const;
    // Writes the scenario to `file` atomically. The reason when it cannot.
    std::optional<std::string> write(const std::filesystem::path& file) const;
    // The scenario for `file` written to a temporary beside it (where the file leads, through a
    // link), so that a run of it can be tried before the file is replaced; the temporary's path,
    // or the reason when it cannot be written.
    struct Draft {
        std::optional<std::filesystem::path> path;
        std::string problem;
    };
    Draft writeDraft(const std::filesystem::path& file) const;

private:
    struct Pose {
        double t;
        nlohmann::ordered_json point;
        nlohmann::ordered_json key;  // what is compared to see a move
    };
    // Keyframes of one moving thing.
    struct Track {
        std::vector<nlohmann::ordered_json> points;
        std::optional<Pose> last;
        bool lastWritten = false;
        // A keyframe when the pose moved (and the one before it, if that was not written) or when forced.
        void add(Pose pose, bool forced);
    };

    nlohmann::ordered_json scenario;
    std::vector<std::filesystem::path> plugins;
    std::vector<std::pair<std::string, std::string>> startingValues;
    std::vector<nlohmann::ordered_json> controls;  // the player's car's
    Track camera;
    std::vector<std::pair<double, std::string>> commands;
    std::optional<std::size_t> lastFrame;
    double lastT = 0.0;
    std::optional<ScreenSize> screen;
    bool resized = false;
};

}  // namespace simhost
