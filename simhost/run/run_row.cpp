/*
 * Declares the `run` command for CLI11. declareRun binds the scenario path and every option into
 * one shared RunArguments and attaches a help footer assembled from the code's own tables and
 * limits. It returns a callback that runs the scenario once the command line is parsed.
 * addSessionOptions adds the options that run shares with other commands, and runRow packages the
 * declaration as a command row.
 */
#include "run/run_row.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "command/command_options.h"
#include "input/bounded_read.h"
#include "input/json_document.h"
#include "output/exit_status.h"
#include "render/video_limits.h"
#include "run/scenario_run.h"
#include "scenario/scenario_format.h"
#include "session/draw_log.h"
#include "session/frame_steps.h"

namespace simhost {

namespace {

// Passed to frameStepsText when the footer is built.
constexpr std::size_t helpWidth = 92;  // the footer's lines

// `simhost run --help`'s footer: the scenario format, the frame, the limits and the outputs, each
// printed from the table or the constant that the code holds it in.
std::string runFooter() {
    // Each placeholder is filled from the table or constant that enforces it, so the help text
    // matches the checks. The scenario size limit is shifted right by 20 to print bytes as MiB.
    return fmt::format(R"(
Scenario file: a JSON object. Unknown keys, wrong types and bad values are refused
with the file, the JSON path and what was expected.
{}Each frame:
{}Input limits: a scenario file of at most {} MiB, JSON nested at most {} levels deep.
Outputs must be files of their own: one file given twice, or an output that is an input
(scenario, config, plugin, a rendered frame's name in --frames), is refused.
Draw log: one JSON object a line, a draw each, with "color": [r, g, b, a] and the "plugin"
that drew it; by kind ("kind" is absent from a text's row):
{}--expect compares the run's draws frame by frame, and plugin by plugin, with such a file: t,
kind, text, colour, scale, width and plugin exactly, every position and size within --tolerance
pixels (a file without "plugin" keys matches any plugin). --update-expect replaces the file only
when the run succeeds, through a temporary beside it (a symbolic link is followed and kept; a
path that is not a regular file is refused).
Video: a fragmented MP4 or a WebM, playable up to the last frame encoded even after a crash;
the name is a local file; an odd size is cropped to even; at most {} pixels on a side and
{} in all, at {:g} to {:g} fps.
Error lines (a plugin's exception or logError, an unknown variable, a refused command, a
variable registered twice with other bounds) go to stderr, each distinct one once, with a
count at the end for those that repeated. A hook on a function this host never fires is a
warning line (simhost hooks lists those it fires), as is a plugin's logWarning.
--no-supervise plays in one process, where an _exit() from a plugin is not seen as such. A plugin
that crashes leaves a line naming it, the callback and the frame, and the process dies of its signal.
)",
                       scenarioFormatText(), frameStepsText(helpWidth), inputSizeLimit >> 20, jsonDepthLimit,
                       drawLogRowsText(), maxVideoSide, maxVideoPixels, minVideoFps, maxVideoFps);
}

// Held through a shared_ptr because CLI11 binds options to these variables by reference, and the
// callback must keep them alive after declareRun returns.
struct RunArguments {
    std::filesystem::path scenarioFile;
    RunOptions options;
};

CommandRun declareRun(CLI::App& command, bool& noSupervise) {
    auto arguments = std::make_shared<RunArguments>();
    std::filesystem::path& scenarioFile = arguments->scenarioFile;
    RunOptions& options = arguments->options;
    CLI::App* run = &command;
    // Required, and checked by aPath() before anything runs.
    run->add_option("SCENARIO", scenarioFile, "Scenario file (JSON)")->required()->check(aPath());
    addSessionOptions(*run, options, noSupervise, "Config file for saved console variables (default: none)");
    run->add_option("--contact-sheet", options.contactSheet, "With --frames: a grid of 12 rendered frames in one PNG")
        ->check(aPath());
    run->add_option("--video", options.video, "Write every frame as a video: FILE.mp4 (H.264) or FILE.webm (VP9)")
        ->check(aPath());
    run->add_option("--video-quality", options.videoQuality,
                    "With --video: the codec's constant-quality level, lower is better (0 to 63; default 23 for "
                    "H.264, 33 for VP9)")
        ->check(within(0, 63));
    run->add_option("--timeline", options.timeline,
                    "Chart when each pad was away and drawn over, when each plugin drew, and the events: "
                    "FILE.png or FILE.svg")
        ->check(aPath());
    // Kept so the options that only make sense with --expect can require it through needs().
    CLI::Option* expect =
        run->add_option("--expect", options.expect, "Fail (status 3) unless the draws match this draw log")
            ->check(aPath());
    // capture_default_str puts the 0.05 default from RunOptions into the help.
    run->add_option("--tolerance", options.tolerance, "With --expect: pixels a position may differ (0 to 1000)")
        ->capture_default_str()
        ->check(within(0, 1000))
        ->needs(expect);
    // Needs --expect, since the path to write comes from that option.
    run->add_flag("--update-expect", options.updateExpect, "With --expect: write that file from this run instead")
        ->needs(expect);
    // Split on commas: "0,30,60" gives frames 0, 30 and 60.
    run->add_option("--expect-frames", options.expectFrames,
                    "With --expect: only these frames are written and compared, rising (0,30,60; the scenario's "
                    "expect_frames otherwise)")
        ->delimiter(',')
        ->needs(expect);
    run->add_flag("--strict", options.strict, "Fail (status 3) when the run logs any error line");
    // The exit statuses a run can end with, listed after the footer.
    run->footer(runFooter() + exitStatusHelp({exitSuccess, exitPluginNotLoaded, exitBadInput, exitExpectationsUnmet,
                                              exitOutputFailed, exitPluginEndedProcess, exitExpectFailed}));
    // Captures the shared_ptr by value, so the bound variables live as long as the callback.
    return [arguments](std::ostream& out, std::ostream& err) {
#if defined(_WIN32)
        // Progress has no option: it is turned on exactly when stderr is a terminal, decided when
        // the command runs.
        arguments->options.progress = ::_isatty(::_fileno(stderr)) != 0;
#else
        arguments->options.progress = ::isatty(STDERR_FILENO) != 0;
#endif
        return runScenario(arguments->scenarioFile, arguments->options, out, err);
    };
}

}  // namespace

// Session options common to commands; only the --config help text comes from the caller.
void addSessionOptions(CLI::App& command, SessionOptions& options, bool& noSupervise, const char* configHelp) {
    // allow_extra_args(false) keeps each --plugin to one path, so several plugins take repeated
    // flags and load in the order given.
    command
        .add_option("--plugin", options.plugins,
                    "Plugin module to load; repeat to load several, in order (default: the scenario's, else "
                    "Padwatch beside simhost)")
        ->allow_extra_args(false)
        ->check(aPath());
    command.add_option("--config", options.config, configHelp)->check(aPath());
    command.add_option("--draw-log", options.drawLog, "Write one JSON line per draw call to FILE")->check(aPath());
    // Kept so --console-log-frames can require it.
    CLI::Option* consoleLog =
        command.add_option("--console-log", options.consoleLog, "Write every console line to FILE")->check(aPath());
    command
        .add_flag("--console-log-frames", options.consoleLogFrames,
                  "With --console-log: start each line with its frame (\"frame 30: \", \"frame -: \" between frames) "
                  "and echo the scenario's console commands (in play, the script's and the console window's too) "
                  "as \"> COMMAND\"")
        ->needs(consoleLog);
    command.add_option("--frames", options.framesDir, "Render PNG frames of the view into DIR")->check(aPath());
    // capture_default_str shows the default in the help, and the range 1 to 1000000 is checked at
    // parse time.
    command.add_option("--every", options.every, "With --frames: render every Nth frame (1 to 1000000)")
        ->capture_default_str()
        ->check(within(1, 1000000));
    command.add_flag("--backtrace", options.backtrace,
                     "After a crash line, the stack: each frame's module and offset, with its function's name where "
                     "the module has symbols (without the supervising parent, offsets only)");
    // Written to the caller's bool rather than to options.
    command.add_flag("--no-supervise", noSupervise,
                     "Play in this one process, for a debugger (without the supervising parent, an _exit() from "
                     "a plugin ends the process with the plugin's own status)");
}

// Pairs the command name and its one-line help with declareRun, which is called to declare the
// options.
CommandRow runRow() {
    return CommandRow{"run", "Play a scenario file against a plugin and write what it drew", true, declareRun};
}

}  // namespace simhost
