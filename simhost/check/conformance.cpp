#include "check/conformance.h"

#include <fmt/format.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "canvas/recording_canvas.h"
#include "core/host.h"
#include "crash/crash_report.h"
#include "crash/plugin_call.h"
#include "gui/gui_host.h"
#include "loader/dynamic_library.h"
#include "loader/record_check.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/frame.h"

namespace simhost {

namespace {

CheckResult passed(std::string reason) { return {Verdict::Passed, std::move(reason)}; }
CheckResult failed(std::string reason) { return {Verdict::Failed, std::move(reason)}; }
CheckResult skipped(std::string reason) { return {Verdict::Skipped, std::move(reason)}; }

// Errors the host logged while the check ran: plugin exceptions caught at the boundary.
std::optional<std::string> firstError(const Host& host) {
    for (const ConsoleLine& line : host.console().recentLines()) {
        if (line.kind == LineKind::Error) return line.message;
    }
    return std::nullopt;
}

// The module's record, or why it cannot be used; checks other than record-fields skip on a bad one.
struct RecordAccess {
    DynamicLibrary library;
    const PluginExportRecord* record = nullptr;
    std::string problem;
};

RecordAccess openRecord(const std::filesystem::path& module) {
    RecordAccess access;
    try {
        access.library = DynamicLibrary(module);
    } catch (const std::runtime_error& error) {
        access.problem = error.what();
        return access;
    }
    access.record = static_cast<const PluginExportRecord*>(access.library.symbol(PLUGINSDK_EXPORTS_SYMBOL));
    if (const auto problem = recordProblem(access.record)) access.problem = *problem;
    return access;
}

// Loads through the host. A refusal fails the load checks themselves; the
// checks that only need a loaded plugin skip instead of repeating it.
enum class Refusal { Fails, Skips };

template <typename Body>
CheckResult withLoaded(const std::filesystem::path& module, bool gameState, Refusal refusal, Body&& body) {
    if (const RecordAccess access = openRecord(module); !access.problem.empty()) {
        return skipped("needs a usable record: " + access.problem);
    }
    Host host;
    host.world().setGameStatePresent(gameState);
    LoadedPlugin* plugin = nullptr;
    try {
        plugin = &host.loadPlugin(module);
    } catch (const PluginLoadError& error) {
        if (refusal == Refusal::Skips) return skipped(std::string("needs a module that loads: ") + error.what());
        return failed(error.what());
    }
    return body(host, *plugin);
}

CheckResult recordFields(const std::filesystem::path& module) {
    const RecordAccess access = openRecord(module);
    if (!access.problem.empty()) return failed(access.problem);
    return passed(fmt::format("api {}, class \"{}\", version \"{}\"", access.record->apiVersion,
                              access.record->className, access.record->versionText));
}

CheckResult singleInstance(const std::filesystem::path& module) {
    const RecordAccess access = openRecord(module);
    if (!access.problem.empty()) return skipped("needs a usable record: " + access.problem);
    // Plugin code like any other call: under a PluginCall, an escaping exception in words.
    const std::string who = std::string("plugin ") + access.record->className;
    PluginInstance* first = nullptr;
    PluginInstance* second = nullptr;
    if (auto escaped = callPlugin(who, "createInstance", [&] {
            first = access.record->createInstance();
            second = access.record->createInstance();
        })) {
        return failed(escaped->text());
    }
    CheckResult result = passed("the same instance pointer on both calls, one object");
    if (first == nullptr || second == nullptr) {
        result = failed("createInstance returned null");
    } else if (first != second) {
        result = failed("createInstance returned two different instance pointers");
    } else if (!*first) {
        result = failed("createInstance returned an empty instance");
    } else if (first->use_count() != 1) {
        result = failed(fmt::format("the instance has {} owners after two calls, expected 1", first->use_count()));
    }
    if (auto escaped = callPlugin(who, "releaseInstance", [&] { access.record->releaseInstance(); })) {
        return failed(escaped->text());
    }
    return result;
}

CheckResult loadWith(const std::filesystem::path& module, bool gameState) {
    return withLoaded(module, gameState, Refusal::Fails, [](Host& host, LoadedPlugin&) {
        if (const auto error = firstError(host)) return failed(*error);
        // A warning (a hook on a function this host never fires, which the game may) passes, said.
        std::string warnings;
        for (const ConsoleLine& line : host.console().recentLines()) {
            if (line.kind == LineKind::Warning) warnings += "; warning: " + line.message;
        }
        CheckResult result =
            passed(fmt::format("onLoad registered {} variables, {} drawables, {} hooks, {} console commands{}",
                               host.cvars().names().size(), host.drawables().size(), host.hooks().size(),
                               host.notifiers().all().size(), warnings));
        result.unfiredHooks = host.hooks().unfiredCount() > 0;
        return result;
    });
}

// Frames of a match with nothing in it: whole frames as a run plays them, the plugin's Execute
// and SetTimeout callbacks included.
constexpr const char* emptyMatch = R"({"duration": 1.99})";

CheckResult framesWithoutGame(const std::filesystem::path& module) {
    return withLoaded(module, false, Refusal::Skips, [](Host& host, LoadedPlugin&) {
        const Scenario frames = parseScenario(emptyMatch, "the check's frames");
        ScenarioPlayer player(host, frames);
        RecordingCanvas canvas(frames.screen);
        for (std::size_t k = 0; k < frames.frameCount(); ++k) {
            playFrame(player, k, canvas);
            if (const auto error = firstError(host)) return failed(*error);
        }
        return passed("120 frames with no game state, no exception");
    });
}

CheckResult settingsInterface(const std::filesystem::path& module) {
    return withLoaded(module, true, Refusal::Skips, [](Host& host, LoadedPlugin& plugin) {
        if (plugin.settingsWindow() == nullptr) return skipped("the plugin has no settings page");
        GuiHost gui;
        std::size_t writes = 0;
        host.cvars().observePluginWrites([&](const PluginWrite&) { ++writes; });
        if (!gui.attach(plugin)) return failed(firstError(host).value_or("the settings page could not be attached"));
        const std::string title = gui.pages().front().title;
        for (int i = 0; i < 3; ++i) gui.frame();
        gui.detach(plugin);
        if (const auto error = firstError(host)) return failed(*error);
        if (title.empty()) return failed("GetPanelTitle returned an empty title");
        if (writes != 0) return failed(fmt::format("a frame with no input wrote {} variables", writes));
        return passed(fmt::format("page \"{}\" drew three frames and wrote nothing", title));
    });
}

CheckResult unloadRelease(const std::filesystem::path& module) {
    // Held open here so that releaseInstance can be called again after the host has closed its own handle.
    const RecordAccess access = openRecord(module);
    if (!access.problem.empty()) return skipped("needs a usable record: " + access.problem);
    return withLoaded(module, true, Refusal::Skips, [&](Host& host, LoadedPlugin&) {
        host.unloadAll();  // onUnload, the plugin's registrations dropped, releaseInstance, the host's copy dropped
        if (const auto error = firstError(host)) return failed(*error);
        const std::string who = std::string("plugin ") + access.record->className;
        if (auto escaped = callPlugin(who, "a second releaseInstance", [&] { access.record->releaseInstance(); })) {
            return failed(escaped->text());
        }
        return passed("onUnload and releaseInstance ran clean; a second releaseInstance did nothing");
    });
}

// The match the checks play: two cars of either team driving over pads (so pickups fire), a
// simulated ball thrown across the field, then set flying into the orange goal (so the ball scores
// and the kickoff follows), a car set coasting off its path, a goal by a car and one without, a
// boost set, a reset, a replay, and the match clock running out into overtime.
constexpr const char* checkMatch = R"({"duration": 3, "match": {"seconds_remaining": 2, "kickoff_delay": 0.5},
  "cars": [
    {"name": "blue", "path": [{"t": 0, "location": [3072, -4800, 17]}, {"t": 1, "location": [3072, -4096, 17]},
                              {"t": 3, "location": [3584, 0, 17]}]},
    {"name": "orange", "team": 1, "path": [{"t": 0, "location": [-3072, 4800, 17]},
                                           {"t": 1, "location": [-3072, 4096, 17]}, {"t": 3, "location": [-3584, 0, 17]}]}],
  "ball": {"location": [0, 0, 300], "velocity": [600, -900, 800], "angular_velocity": [0, 2, 0]},
  "events": [{"t": 0.5, "type": "goal", "team": 1, "car": "orange"}, {"t": 1.2, "type": "goal", "team": 0},
             {"t": 1.4, "type": "car", "car": "orange", "velocity": [800, 0, 0]},
             {"t": 1.6, "type": "ball", "location": [0, 4600, 300], "velocity": [0, 3000, 0]},
             {"t": 1.5, "type": "boost", "car": "blue", "amount": 0}, {"t": 2, "type": "reset"},
             {"t": 2.5, "type": "replay"}]})";

// Plays `seconds` of the check's match against the loaded plugin, whole frames, each noted while
// it plays so that an exception's line and a crash's line name it. The first error line fails the check.
std::optional<std::string> playMatch(Host& host, double seconds) {
    Scenario match = parseScenario(checkMatch, "the check's match");
    match.duration = seconds;
    ScenarioPlayer player(host, match);
    RecordingCanvas canvas(match.screen);
    for (std::size_t k = 0; k < match.frameCount(); ++k) {
        playFrame(player, k, canvas);
        if (auto error = firstError(host)) return error;
    }
    return std::nullopt;
}

// Each console command the plugin added, run once with no words after its name and once with one,
// as a user would type them; the first error line fails the check.
std::optional<std::string> runNotifiers(Host& host, std::size_t& ran) {
    std::vector<std::string> names;
    for (const auto& [name, notifier] : host.notifiers().all()) names.push_back(name);
    for (const std::string& name : names) {
        for (const std::string& line : {name, name + " 1"}) {
            host.executeCommand(line);
            ++ran;
            if (auto error = firstError(host)) return error;
        }
    }
    return std::nullopt;
}

CheckResult matchFrames(const std::filesystem::path& module) {
    return withLoaded(module, true, Refusal::Skips, [](Host& host, LoadedPlugin&) {
        if (auto error = playMatch(host, 3.0)) return failed(*error);
        std::size_t commands = 0;
        if (auto error = runNotifiers(host, commands)) return failed(*error);
        return passed(fmt::format(
            "181 frames of a match (cars, pickups, a simulated ball, goals, a kickoff, state set, a reset, a replay, "
            "overtime) and {} runs of "
            "its console commands, no exception",
            commands));
    });
}

CheckResult unloadAfterMatch(const std::filesystem::path& module) {
    return withLoaded(module, true, Refusal::Skips, [](Host& host, LoadedPlugin& plugin) {
        if (auto error = playMatch(host, 1.0)) return failed(*error);
        host.unloadPlugin(plugin);
        if (auto error = firstError(host)) return failed(*error);
        const std::size_t left = host.drawables().size() + host.hooks().size() + host.notifiers().all().size() +
                                 host.tasks().size() + host.cvars().names().size();
        if (left != 0) {
            return failed(
                fmt::format("after unload: {} drawables, {} hooks, {} console commands, {} timeouts and "
                            "{} variables left",
                            host.drawables().size(), host.hooks().size(), host.notifiers().all().size(),
                            host.tasks().size(), host.cvars().names().size()));
        }
        return passed("after a second of a match, unload left no drawable, hook, command, timeout or variable");
    });
}

CheckResult loadUnloadCycles(const std::filesystem::path& module) {
    if (const RecordAccess access = openRecord(module); !access.problem.empty()) {
        return skipped("needs a usable record: " + access.problem);
    }
    Host host;
    const Scenario frame = parseScenario(R"({"duration": 0})", "the check's frame");
    for (int cycle = 1; cycle <= 100; ++cycle) {
        try {
            const LoadedPlugin& plugin = host.loadPlugin(module);
            ScenarioPlayer player(host, frame);
            RecordingCanvas canvas(frame.screen);
            playFrame(player, 0, canvas);
            host.unloadPlugin(plugin);
        } catch (const PluginLoadError& error) {
            if (cycle == 1) return skipped(std::string("needs a module that loads: ") + error.what());
            return failed(fmt::format("cycle {}: {}", cycle, error.what()));
        }
        if (const auto error = firstError(host)) return failed(fmt::format("cycle {}: {}", cycle, *error));
        if (host.drawables().size() + host.hooks().size() + host.cvars().names().size() +
                host.notifiers().all().size() + host.tasks().size() !=
            0) {
            return failed(fmt::format("cycle {}: registrations left behind after unload", cycle));
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    if (__lsan_do_recoverable_leak_check() != 0) return failed("memory leaked over 100 cycles (see the report above)");
    return passed("100 load/unload cycles, nothing left registered, no leak");
#else
    return passed("100 load/unload cycles, nothing left registered (leaks are checked in the asan build)");
#endif
}

}  // namespace

const std::vector<ConformanceCheck>& conformanceChecks() {
    static const std::vector<ConformanceCheck> checks = {
        {"record-fields", "the exports record's API version, texts and function pointers", recordFields},
        {"single-instance", "createInstance twice gives the same pointer and one object", singleInstance},
        {"load-with-game", "onLoad with a game state", [](const auto& m) { return loadWith(m, true); }},
        {"load-without-game", "onLoad with no game state", [](const auto& m) { return loadWith(m, false); }},
        {"frames-without-game", "frames drawn while there is no game state", framesWithoutGame},
        {"match-frames",
         "three seconds of a match (cars, pickups, a simulated ball, goals, a kickoff, state set, resets, "
         "overtime), then each console command",
         matchFrames},
        {"unload-after-match", "after a match, unload leaves no drawable, hook, command or timeout", unloadAfterMatch},
        {"settings-interface", "settings page by checked cast, its title, a headless draw that writes nothing",
         settingsInterface},
        {"unload-release", "onUnload, then releaseInstance, then releaseInstance again", unloadRelease},
        {"load-unload-cycles", "100 load/unload cycles leave nothing registered and leak nothing", loadUnloadCycles},
    };
    return checks;
}

}  // namespace simhost
