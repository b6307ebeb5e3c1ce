/*
 * Declares the `play` command's options on a CLI11 app, binding them to the fields of one
 * PlayOptions, and returns a runner that hands those parsed options to runPlay. The long help
 * footer is built from the key bindings, the host's console commands, the script step syntax with
 * its input limits, and the exit statuses the command can give. playRow() registers this
 * declaration under the name "play" with its one-line summary.
 */
#include "play/play_row.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "command/command_options.h"
#include "core/host_commands.h"
#include "game/car_physics.h"
#include "input/bounded_read.h"
#include "input/json_document.h"
#include "output/exit_status.h"
#include "play/play_command.h"
#include "run/run_row.h"
#include "scenario/scenario.h"

namespace simhost {

namespace {

// The console's host commands, a line each, for play's help.
std::string hostCommandLines() {
    std::string lines;
    for (const HostCommand& command : hostCommands) {
        // The usage is left-aligned and padded to 20 columns; a longer usage is not cut, it pushes
        // its meaning further right.
        lines += fmt::format("  {:<20}{}\n", usageOf(command), command.meaning);
    }
    return lines;
}

CommandRun declarePlay(CLI::App& app, bool& noSupervise) {
    // CLI11 writes parsed values into these fields by reference, so the options live in a
    // shared_ptr that the returned lambda also holds, keeping them alive until the command runs.
    auto arguments = std::make_shared<PlayOptions>();
    PlayOptions& options = *arguments;
    // Options go onto the app passed in, not onto a subcommand created here.
    CLI::App* play = &app;
    // The help's default mirrors defaultConfigPath in play_command.cpp; the two must be changed
    // together.
    addSessionOptions(*play, options, noSupervise, "Config file (default: $XDG_CONFIG_HOME/simhost/config.cfg)");
    play->add_option("--scenario", options.scenario, "Scenario whose pads, other cars, cvars and events to use")
        ->check(aPath());
    // {:g} prints the rate without trailing zeros, so 60 reads as "1/60 s".
    play->add_option("--script", options.script,
                     fmt::format("Scripted input (JSON steps); frames then advance by 1/{:g} s, and the session ends "
                                 "after the last step's frame",
                                 defaultFrameRate))
        ->check(aPath());
    play->add_option("--screenshot", options.screenshot, "Save the last frame (see --after) as PNG, then exit")
        ->check(aPath());
    // A value outside 0 to 100000000 is refused when the arguments are parsed, before runPlay sees
    // it.
    play->add_option("--after", options.after, "End at frame N (0 to 100000000), saving it with --screenshot")
        ->check(within(0, 100000000));
    play->add_flag("--watch", options.watch,
                   "Reload a plugin when its module file is rebuilt (loading it once a good build appears)");
    // The Option pointer is kept so that --update-expect can require --record below.
    CLI::Option* record =
        play->add_option("--record", options.record,
                         "Write the session as a scenario FILE.json that simhost run plays back: the player's car as "
                         "what its driver held, the camera frame by frame, the commands entered, the scenario's own "
                         "cars and events")
            ->check(aPath());
    play->add_option("--update-expect", options.updateExpect,
                     "With --record: write the draws of a run of the recording to FILE (NAME.expected.jsonl beside "
                     "NAME.json makes the recording a simhost test case; a script's session draws the same)")
        ->check(aPath())
        ->needs(record);
    // Only the parts with placeholders go through fmt::format; the script step examples are a
    // plain raw string, because their JSON braces would be read as format fields. inputSizeLimit
    // >> 20 turns bytes into whole MiB, so a limit of 16777216 reads as 16.
    play->footer(
        fmt::format(R"(
Keys: W/S or up/down drive and brake or reverse (in the air: the nose down and up), A/D or
left/right steer (in the air: yaw), Q/E roll, Space jumps (again in the air: a double jump, or
with a direction a dodge), Shift boosts ({:g} boost a second; pads refill it), Ctrl is the
handbrake; the car is the world's car physics (docs/world.md). F2 the settings window (a tab per
plugin), F3 the frame inspector (draws, the match's cars and ball, variables; P pauses and
resumes, . steps one frame),
` (backquote) the console: "NAME VALUE" sets a variable; the host's own commands:
)",
                    boostUsePerSecond) +
        hostCommandLines() +
        R"(Script steps: {"frame": N, "key": "w", "down": true} (also "q", "e", "space", "shift", "ctrl", "f2", "f3",
"`", "p", "."),
{"frame": N, "mouse": [x, y], "down": true}, {"frame": N, "command": "enable 1"}; a script file of at most )" +
        std::to_string(inputSizeLimit >> 20) + " MiB, nested at most " + std::to_string(jsonDepthLimit) + R"( levels.
Needs a display: without DISPLAY (or WAYLAND_DISPLAY, or SDL_VIDEODRIVER) it stops at once;
run it under xvfb-run where there is none.
A session ends when the window is closed; with --script, after the last step's frame; with
--after N, at frame N (--after without --script or --screenshot ends a session by itself too).
)" +
        fmt::format(
            R"(A scripted session's frame k is at k/{0:g} s, as in a run at {0:g} fps, so the --record of one replays
frame for frame (the same draws; a command entered runs at its frame's events, after the
Execute and timeout callbacks); a person's session records the time that passed, which a run
samples at {0:g} fps. The recording keeps the window's first size.
A plugin that crashes leaves a line naming it, the callback and the frame.
)",
            defaultFrameRate) +
        exitStatusHelp(
            {exitSuccess, exitPluginNotLoaded, exitBadInput, exitOutputFailed, exitPluginEndedProcess, exitNoDisplay}));
    // The lambda copies the shared_ptr and runs only after parsing has filled the options.
    return [arguments](std::ostream& out, std::ostream& err) { return runPlay(*arguments, out, err); };
}
}  // namespace

CommandRow playRow() {
    return CommandRow{"play", "Drive a car in a window and watch the plugin draw", true, declarePlay};
}

}  // namespace simhost
