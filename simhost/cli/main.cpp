// simhost: the replacement host's command line.
#include <iostream>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <CLI/CLI.hpp>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "check/check_command.h"
#include "check/conformance.h"
#include "core/host.h"
#include "core/host_commands.h"
#include "info/info_command.h"
#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/json_document.h"
#include "loader/default_plugin.h"
#include "output/exit_status.h"
#include "output/standard_streams.h"
#include "pluginsdk/plugin.h"
#include "process/supervisor.h"
#include "scaffold/new_plugin.h"
#if defined(SIMHOST_HAVE_PLAY)
#include "play/play_command.h"
#endif
#include "render/video_limits.h"
#include "run/scenario_run.h"
#include "scenario/scenario_format.h"
#include "session/draw_log.h"
#if defined(SIMHOST_HAVE_SUITE)
#include "suite/suite_command.h"
#endif

namespace {

// `simhost run --help`'s footer: the scenario format, the frame, the limits and the outputs, each
// printed from the table or the constant that the code holds it in.
std::string runFooter() {
    return fmt::format(R"(
Scenario file: a JSON object. Unknown keys, wrong types and bad values are refused
with the file, the JSON path and what was expected.
{}Each frame: 1 the clock, cars, ball, camera and match clock move; 2 the plugins' Execute
callbacks and due SetTimeout callbacks run, in the order set; 3 due events fire in file
order; 4 automatic pickups; 5 the plugins' drawables run, in load order; 6 the commands
plugins queued with executeCommand run, in order; 7 outputs are written.
Input limits: a scenario file of at most {} MiB, JSON nested at most {} levels deep.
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
                       simhost::scenarioFormatText(), simhost::inputSizeLimit >> 20, simhost::jsonDepthLimit,
                       simhost::drawLogRowsText(), simhost::maxVideoSide, simhost::maxVideoPixels, simhost::minVideoFps,
                       simhost::maxVideoFps);
}

// `simhost --version`: the host, the plugin interface it loads, the compiler that built it.
std::string versionText() {
#if defined(__clang__)
    const std::string compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
    const std::string compiler = "GCC " __VERSION__;
#else
    const std::string compiler = "an unknown compiler";
#endif
    return fmt::format("simhost {}\nplugin API version {}\nbuilt with {} for {}", SIMHOST_VERSION,
                       PLUGINSDK_API_VERSION, compiler,
#if defined(_WIN32)
                       "Windows"
#else
                       "Linux"
#endif
    );
}

// A number within [min, max]; NaN, infinities and text are refused as well.
CLI::Validator within(double min, double max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            double value = 0.0;
            if (!CLI::detail::lexical_cast(text, value) || !(value >= min && value <= max)) {
                return fmt::format("expected a number from {:g} to {:g}, found '{}'", min, max, text);
            }
            return {};
        },
        fmt::format("NUMBER in [{:g} - {:g}]", min, max));
}

// A file or folder name: an empty one would silently mean "none".
const CLI::Validator aPath(
    [](std::string& text) -> std::string { return text.empty() ? "expected a file name, found an empty one" : ""; },
    "PATH");

// What a failed parse says, on one line, with the user's text cut and escaped.
// "--plugin a.so b.so": the second module is read as an argument of its own. The words as they
// should have been, when the arguments hold such a list.
std::optional<std::string> repeatedPluginHint(int argc, char** argv) {
    for (int i = 1; i + 2 < argc; ++i) {
        const std::string_view option = argv[i];
        if (option != "--plugin" || argv[i + 1][0] == '-' || argv[i + 2][0] == '-') continue;
        return fmt::format("to load several plugins, repeat --plugin: --plugin {} --plugin {}",
                           simhost::echoed(argv[i + 1]), simhost::echoed(argv[i + 2]));
    }
    return std::nullopt;
}

int refuseArguments(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help
    const auto hint = dynamic_cast<const CLI::ExtrasError*>(&error) ? repeatedPluginHint(argc, argv) : std::nullopt;
    fmt::print(stderr, "{}{}\n", simhost::echoed(error.what()), hint ? "; " + *hint : std::string());
    return simhost::exitBadInput;
}

// Everything written to stdout must have reached it: a full disk is a failed run, not a quiet one.
int checkStandardOutput(int status) {
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    fmt::print(stderr, "standard output: cannot be written: {}\n", std::strerror(errno));
    return status == simhost::exitSuccess ? simhost::exitOutputFailed : status;
}

// The options `run` and `play` share.
void addSessionOptions(CLI::App& command, simhost::SessionOptions& options, bool& noSupervise, const char* configHelp) {
    command
        .add_option("--plugin", options.plugins,
                    "Plugin module to load; repeat to load several, in order (default: the scenario's, else "
                    "Padwatch beside simhost)")
        ->allow_extra_args(false)
        ->check(aPath);
    command.add_option("--config", options.config, configHelp)->check(aPath);
    command.add_option("--draw-log", options.drawLog, "Write one JSON line per draw call to FILE")->check(aPath);
    CLI::Option* consoleLog =
        command.add_option("--console-log", options.consoleLog, "Write every console line to FILE")->check(aPath);
    command
        .add_flag("--console-log-frames", options.consoleLogFrames,
                  "With --console-log: start each line with its frame (\"frame 30: \", \"frame -: \" between frames) "
                  "and echo the scenario's console commands (in play, the script's and the console window's too) "
                  "as \"> COMMAND\"")
        ->needs(consoleLog);
    command.add_option("--frames", options.framesDir, "Render PNG frames of the view into DIR")->check(aPath);
    command.add_option("--every", options.every, "With --frames: render every Nth frame (1 to 1000000)")
        ->capture_default_str()
        ->check(within(1, 1000000));
    command.add_flag("--backtrace", options.backtrace,
                     "After a crash line, the stack: each frame's module and offset, with its function's name where "
                     "the module has symbols (without the supervising parent, offsets only)");
    command.add_flag("--no-supervise", noSupervise,
                     "Play in this one process, for a debugger (without the supervising parent, an _exit() from "
                     "a plugin ends the process with the plugin's own status)");
}

CLI::App* addRun(CLI::App& app, std::filesystem::path& scenarioFile, simhost::RunOptions& options, bool& noSupervise) {
    CLI::App* run = app.add_subcommand("run", "Play a scenario file against a plugin and write what it drew");
    run->add_option("SCENARIO", scenarioFile, "Scenario file (JSON)")->required()->check(aPath);
    addSessionOptions(*run, options, noSupervise, "Config file for saved console variables (default: none)");
    run->add_option("--contact-sheet", options.contactSheet, "With --frames: a grid of 12 rendered frames in one PNG")
        ->check(aPath);
    run->add_option("--video", options.video, "Write every frame as a video: FILE.mp4 (H.264) or FILE.webm (VP9)")
        ->check(aPath);
    run->add_option("--video-quality", options.videoQuality,
                    "With --video: the codec's constant-quality level, lower is better (0 to 63; default 23 for "
                    "H.264, 33 for VP9)")
        ->check(within(0, 63));
    run->add_option("--timeline", options.timeline,
                    "Chart when each pad was away and drawn over, when each plugin drew, and the events: "
                    "FILE.png or FILE.svg")
        ->check(aPath);
    CLI::Option* expect =
        run->add_option("--expect", options.expect, "Fail (status 3) unless the draws match this draw log")
            ->check(aPath);
    run->add_option("--tolerance", options.tolerance, "With --expect: pixels a position may differ (0 to 1000)")
        ->capture_default_str()
        ->check(within(0, 1000))
        ->needs(expect);
    run->add_flag("--update-expect", options.updateExpect, "With --expect: write that file from this run instead")
        ->needs(expect);
    run->add_flag("--strict", options.strict, "Fail (status 3) when the run logs any error line");
    run->footer(runFooter() + simhost::exitStatusHelp({simhost::exitSuccess, simhost::exitPluginNotLoaded,
                                                       simhost::exitBadInput, simhost::exitExpectationsUnmet,
                                                       simhost::exitOutputFailed, simhost::exitPluginEndedProcess}));
    return run;
}

// Each check's name and what it judges, a line each.
std::string checkLines() {
    std::string lines;
    for (const simhost::ConformanceCheck& check : simhost::conformanceChecks()) {
        lines += fmt::format("  {:<22}{}\n", check.name, check.description);
    }
    return lines;
}

struct CheckCommand {
    std::optional<std::filesystem::path> module;
    std::optional<std::filesystem::path> plugin;
    simhost::CheckOptions options;
    double timeout = 10.0;
    bool list = false;

    int run(std::ostream& out, std::ostream& err) {
        if (list) {
            fmt::print(out, "{}", checkLines());
            return simhost::exitSuccess;
        }
        if (module.has_value() == plugin.has_value()) {
            fmt::print(err, "check: expected one module, as MODULE or --plugin, found {}\n",
                       module ? "both" : "neither");
            return simhost::exitBadInput;
        }
        options.timeout = std::chrono::milliseconds(std::llround(timeout * 1000));
        return simhost::runChecks(module ? *module : *plugin, options, out, err);
    }
};

CLI::App* addCheck(CLI::App& app, CheckCommand& command) {
    CLI::App* check = app.add_subcommand("check", "Run the plugin conformance checks on a module");
    check->add_option("MODULE", command.module, "Plugin module to check")->check(aPath);
    check->add_option("--plugin", command.plugin, "The module to check, as the other commands name it")->check(aPath);
    check->add_flag("--list", command.list, "List the checks, each with what it judges, and run none");
    check->add_flag("--json", command.options.json, "Report as JSON");
    check->add_option("--only", command.options.only, "Run only the named check");
    check->add_flag("--in-process", command.options.inProcess,
                    "Run checks in this process, for debugging (a crash ends the run)");
    check->add_flag("--strict-hooks", command.options.strictHooks,
                    "Fail load-with-game when the plugin hooks a function this host never fires (simhost hooks "
                    "lists those it does); without it that is a warning");
    check->add_option("--timeout", command.timeout, "Seconds each check may take in its child process (0.1 to 3600)")
        ->capture_default_str()
        ->check(within(0.1, 3600));
    check->footer("\nChecks, in the order they run:\n" + checkLines() +
                  R"(match-frames plays three seconds of a match (two cars over pads, the ball, goals, a boost, a
reset, a replay, overtime), then runs each console command the plugin added (with no argument and
with one), and fails on a callback's exception, naming it and the frame; a crash there names the
callback and the frame too. Each runs in a child process of its own process group, with the
module's output captured (a few lines of it appear in a failing check's reason); at its end the
whole group, the child itself wherever it moved, and anything that escaped the group are stopped;
a checker that is killed takes its child along. A result the child's channel does not hold as
written (a module that wrote into it) fails that check, and the checker goes on. Each is
reported as passed, failed, skipped, crashed or timeout with a reason; a check that passed or was
skipped is a success.
)" +
                  simhost::exitStatusHelp({simhost::exitSuccess, simhost::exitChecksFailed, simhost::exitBadInput,
                                           simhost::exitOutputFailed}));
    return check;
}

#if defined(SIMHOST_HAVE_PLAY)
// The console's host commands, a line each, for play's help.
std::string hostCommandLines() {
    std::string lines;
    for (const simhost::HostCommand& command : simhost::hostCommands) {
        lines += fmt::format("  {:<20}{}\n", simhost::usageOf(command), command.meaning);
    }
    return lines;
}

CLI::App* addPlay(CLI::App& app, simhost::PlayOptions& options, bool& noSupervise) {
    CLI::App* play = app.add_subcommand("play", "Drive a car in a window and watch the plugin draw");
    addSessionOptions(*play, options, noSupervise, "Config file (default: $XDG_CONFIG_HOME/simhost/config.cfg)");
    play->add_option("--scenario", options.scenario, "Scenario whose pads, other cars, cvars and events to use")
        ->check(aPath);
    play->add_option("--script", options.script,
                     "Scripted input (JSON steps); frames then advance by 1/60 s, and the session ends after the "
                     "last step's frame")
        ->check(aPath);
    play->add_option("--screenshot", options.screenshot, "Save the last frame (see --after) as PNG, then exit")
        ->check(aPath);
    play->add_option("--after", options.after, "End at frame N (0 to 100000000), saving it with --screenshot")
        ->check(within(0, 100000000));
    play->add_flag("--watch", options.watch,
                   "Reload a plugin when its module file is rebuilt (loading it once a good build appears)");
    CLI::Option* record =
        play->add_option("--record", options.record,
                         "Write the session as a scenario FILE.json that simhost run plays back: the driven car and "
                         "the camera frame by frame, the commands entered, the scenario's own cars and events")
            ->check(aPath);
    play->add_option("--update-expect", options.updateExpect,
                     "With --record: write the draws of a run of the recording to FILE (NAME.expected.jsonl beside "
                     "NAME.json makes the recording a simhost test case; a script's session draws the same)")
        ->check(aPath)
        ->needs(record);
    play->footer(
        std::string(R"(
Keys: W/S or up/down drive and brake, A/D or left/right steer, Shift boosts (about 1.5 times
as fast, 33 boost a second; pads refill it), F2 the settings window
(a tab per plugin), F3 the frame inspector (draws, the match's cars and ball, variables; P
pauses and resumes, . steps one frame),
` (backquote) the console: "NAME VALUE" sets a variable; the host's own commands:
)") + hostCommandLines() +
        R"(Script steps: {"frame": N, "key": "w", "down": true} (also "shift", "f2", "f3", "`", "p", "."),
{"frame": N, "mouse": [x, y], "down": true}, {"frame": N, "command": "enable 1"}; a script file of at most )" +
        std::to_string(simhost::inputSizeLimit >> 20) + " MiB, nested at most " +
        std::to_string(simhost::jsonDepthLimit) + R"( levels.
Needs a display: without DISPLAY (or WAYLAND_DISPLAY, or SDL_VIDEODRIVER) it stops at once;
run it under xvfb-run where there is none.
A session ends when the window is closed; with --script, after the last step's frame; with
--after N, at frame N (--after without --script or --screenshot ends a session by itself too).
A scripted session's frame k is at k/60 s, as in a run at 60 fps, so the --record of one replays
frame for frame (the same draws; a command entered runs at its frame's events, after the
Execute and timeout callbacks); a person's session records the time that passed, which a run
samples at 60 fps. The recording keeps the window's first size.
A plugin that crashes leaves a line naming it, the callback and the frame.
)" +
        simhost::exitStatusHelp({simhost::exitSuccess, simhost::exitPluginNotLoaded, simhost::exitBadInput,
                                 simhost::exitOutputFailed, simhost::exitPluginEndedProcess, simhost::exitNoDisplay}));
    return play;
}
#endif

// `simhost hooks`: every function the host fires, when and with which caller.
CLI::App* addHooks(CLI::App& app) {
    CLI::App* hooks =
        app.add_subcommand("hooks", "List the game functions this host fires, when, and with which caller");
    hooks->footer("\n" +
                  simhost::exitStatusHelp({simhost::exitSuccess, simhost::exitBadInput, simhost::exitOutputFailed}));
    return hooks;
}

void printHooks(std::ostream& out) {
    fmt::print(out, "Functions this host fires, for HookEvent and HookEventWithCaller:\n");
    for (const simhost::FiredFunction& function : simhost::firedFunctions) {
        fmt::print(out, "  {}\n      when:   {}\n      caller: {}\n", function.name, function.when, function.caller);
    }
    fmt::print(out, "A scenario's hook event fires any function it names, with no caller.\n");
}

struct NewPluginCommand {
    std::string name;
    std::optional<std::filesystem::path> folder;
};

CLI::App* addNewPlugin(CLI::App& app, NewPluginCommand& command) {
    CLI::App* scaffold = app.add_subcommand(
        "new-plugin", "Write a new plugin project (CMake, source, scenario, expected draws, ci.sh) from the example");
    scaffold->add_option("NAME", command.name, "The plugin's class name, such as SpeedReadout")->required();
    scaffold->add_option("DIR", command.folder, "A new or empty folder (default: the name in snake case)")
        ->check(aPath);
    scaffold->footer(
        "\nThe project builds against the installed kit and passes its scenario suite as written: run its "
        "ci.sh. Refused (exit 2, nothing written): names the SDK or Dear ImGui already has (CanvasWrapper,\n"
        "Vector, ImGui, ImVec2), names in capitals alone (macros such as NULL), and names whose variables\n"
        "(NAME_shown in snake case) would pass 64 characters.\n" +
        simhost::exitStatusHelp({simhost::exitSuccess, simhost::exitBadInput, simhost::exitOutputFailed}));
    return scaffold;
}

#if defined(SIMHOST_HAVE_SUITE)
CLI::App* addTest(CLI::App& app, simhost::SuiteOptions& options, double& timeout) {
    CLI::App* test = app.add_subcommand("test", "Run a suite: scenarios held against the expected draws beside them");
    test->add_option("PATH", options.paths,
                     "A scenario file, or a folder searched for NAME.json with NAME.expected.jsonl beside it "
                     "(default: .)")
        ->check(aPath);
    test->add_option("--plugin", options.plugins, "Plugin module for every case instead of each scenario's own")
        ->allow_extra_args(false)
        ->check(aPath);
    test->add_option("-j,--jobs", options.jobs, "Cases run at a time (default: one per core)")
        ->check(CLI::Range(1, 256));
    test->add_option("--timeout", timeout, "Seconds a case may take (0.1 to 3600)")
        ->capture_default_str()
        ->check(within(0.1, 3600));
    test->add_flag("--strict", options.strict, "A case fails when it logs an error line, as run --strict");
    test->add_flag("--update-expect", options.updateExpect, "Write each case's expected draws from its run instead");
    test->add_option("--shard", options.shard,
                     "Run only the cases whose place in the sorted list is K-1 modulo N (K/N)");
    test->add_option("--junit", options.junit, "Write the results as JUnit XML to FILE")->check(aPath);
    test->add_option("--report", options.report,
                     "Write DIR/index.html: every case, and for each failure its first differing frame drawn twice "
                     "(expected, drawn) with the differing draws outlined, and its timeline; needs no network")
        ->check(aPath);
    test->footer(std::string(R"(
Each case runs in a child process of its own, forked from this one, which loads the case's
plugins afresh: a crash, or a plugin that ends the process (exit(), _exit()), is CRASH naming the
plugin and the frame; a hang (TIMEOUT) fails that case only; a scenario that cannot run is ERROR
with its reason; draws that differ are FAIL with the first difference. Each case counts once,
however it was reached; what the search skipped is named. One line per case in path order, its
reason on a line of its own, then "N passed, M failed"; exit status 3 when any case did not pass
(FAIL, CRASH, TIMEOUT or ERROR); a shard with no case passes. Whatever a case started ends with it,
and a suite that is killed takes its cases along. With --report, each case that FAIL is run once
more for its pictures. SIGINT, SIGTERM and SIGHUP stop the running cases too. --update-expect
writes only the expected files found (a scenario named as a file gets one written). --junit and
--report never replace the suite's scenarios, expected files or plugin modules (exit 2); a named
pipe that nothing reads is refused (exit 4).
)") + simhost::exitStatusHelp({simhost::exitSuccess, simhost::exitBadInput, simhost::exitExpectationsUnmet,
                               simhost::exitOutputFailed}));
    return test;
}
#endif

CLI::App* addInfo(CLI::App& app, std::vector<std::filesystem::path>& plugins) {
    CLI::App* info = app.add_subcommand("info", "Load modules, print their records and console variables, unload them");
    info->add_option("--plugin", plugins,
                     "Plugin module to load; repeat for several, in order (default: Padwatch beside simhost)")
        ->allow_extra_args(false)
        ->check(aPath);
    info->footer("\n" +
                 simhost::exitStatusHelp({simhost::exitSuccess, simhost::exitPluginNotLoaded, simhost::exitBadInput,
                                          simhost::exitOutputFailed, simhost::exitPluginEndedProcess}));
    return info;
}

int runCommand(int argc, char** argv) {
    CLI::App app{"simhost: runs a plugin module outside the game"};
    app.require_subcommand(1);
    // Options are spelt --name everywhere: on Windows too, "/path" is a path, not an option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", versionText());

    bool noSupervise = false;
    std::filesystem::path scenarioFile;
    simhost::RunOptions runOptions;
    addRun(app, scenarioFile, runOptions, noSupervise);
    CheckCommand checkCommand;
    CLI::App* check = addCheck(app, checkCommand);
#if defined(SIMHOST_HAVE_PLAY)
    simhost::PlayOptions playOptions;
    CLI::App* play = addPlay(app, playOptions, noSupervise);
#endif
    std::vector<std::filesystem::path> infoPlugins;
    CLI::App* info = addInfo(app, infoPlugins);
    CLI::App* hooks = addHooks(app);
#if defined(SIMHOST_HAVE_SUITE)
    simhost::SuiteOptions suiteOptions;
    double suiteTimeout = 60.0;
    CLI::App* suite = addTest(app, suiteOptions, suiteTimeout);
#endif
    NewPluginCommand newPlugin;
    CLI::App* scaffold = addNewPlugin(app, newPlugin);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return refuseArguments(app, error, argc, argv);
    }

    // A session's status is only what it says it is when its process could not be ended early unseen.
    const auto supervised = [&](const std::function<int()>& session) {
        return noSupervise ? session() : simhost::superviseSession([&] { return checkStandardOutput(session()); });
    };
#if defined(SIMHOST_HAVE_SUITE)
    if (*suite) {
        suiteOptions.timeout = std::chrono::milliseconds(std::llround(suiteTimeout * 1000));
        return simhost::runSuite(suiteOptions, std::cout, std::cerr);
    }
#endif
    if (*scaffold) return simhost::writeNewPlugin(newPlugin.name, newPlugin.folder, std::cout, std::cerr);
    if (*hooks) {
        printHooks(std::cout);
        return simhost::exitSuccess;
    }
    if (*info) return simhost::runInfo(simhost::pluginsToLoad(infoPlugins, {}), std::cout);
#if defined(SIMHOST_HAVE_PLAY)
    if (*play) return supervised([&] { return simhost::runPlay(playOptions, std::cout, std::cerr); });
#endif
    if (*check) return checkCommand.run(std::cout, std::cerr);
#if defined(_WIN32)
    runOptions.progress = ::_isatty(::_fileno(stderr)) != 0;
#else
    runOptions.progress = ::isatty(STDERR_FILENO) != 0;
#endif
    return supervised([&] { return simhost::runScenario(scenarioFile, runOptions, std::cout, std::cerr); });
}

}  // namespace

int main(int argc, char** argv) {
    // Started with one closed, the first file opened would take its place.
    simhost::openStandardStreams();
#if !defined(_WIN32)
    // A file-size limit is an output that cannot be written, said with its file, not a death.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return checkStandardOutput(runCommand(argc, argv));
}
