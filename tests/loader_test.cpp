// The loader against real modules: the Padwatch build and fixtures broken on purpose.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

#include "loader/dynamic_library.h"
#include "support/padwatch_host.h"

using testsupport::fixtureModule;
using testsupport::padwatchModule;

namespace {

struct RefusalCase {
    const char* fixture;
    const char* reason;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.fixture; }

class ModuleRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ModuleRefusal, SaysWhichCheckFailedAndLeavesNothingBehind) {
    simhost::Host host;
    const auto path = fixtureModule(GetParam().fixture);
    try {
        host.loadPlugin(path);
        FAIL() << "the module was accepted";
    } catch (const simhost::PluginLoadError& error) {
        // Named as the file that was opened: the absolute path.
        EXPECT_NE(std::string(error.what()).find(std::filesystem::absolute(path).string()), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos) << error.what();
    }
    EXPECT_TRUE(host.plugins().empty());
    EXPECT_EQ(host.drawables().size(), 0U);
    EXPECT_EQ(host.hooks().size(), 0U);
    EXPECT_TRUE(host.cvars().names().empty());
    ASSERT_EQ(host.console().recentLines().size(), 1U);
    EXPECT_EQ(host.console().recentLines().front().text().rfind("error: ", 0), 0U);

    // The host goes on: a good module still loads afterwards.
    EXPECT_NO_THROW(host.loadPlugin(padwatchModule()));
}

INSTANTIATE_TEST_SUITE_P(BrokenModules, ModuleRefusal,
                         testing::Values(RefusalCase{"no_record", "no 'exports' record"},
                                         RefusalCase{"wrong_api", "apiVersion is 94, expected 95"},
                                         RefusalCase{"null_create", "createInstance is null"},
                                         RefusalCase{"empty_instance", "createInstance returned an empty instance"},
                                         RefusalCase{"throwing_onload", "onLoad threw: fixture onLoad failed"}),
                         testing::PrintToStringParamName());

TEST(Loader, MissingFileIsRefusedWithTheSystemReason) {
    simhost::Host host;
    EXPECT_THROW(host.loadPlugin("/nonexistent/libnothing.so"), simhost::PluginLoadError);
    ASSERT_EQ(host.console().recentLines().size(), 1U);
    EXPECT_NE(host.console().recentLines().front().text().find("cannot open module"), std::string::npos);
}

TEST(Loader, SameModuleTwiceIsRefused) {
    simhost::Host host;
    host.loadPlugin(padwatchModule());
    EXPECT_THROW(host.loadPlugin(padwatchModule()), simhost::PluginLoadError);
    EXPECT_EQ(host.plugins().size(), 1U);
}

TEST(Loader, UnloadDropsEverythingThePluginRegistered) {
    simhost::Host host;
    const simhost::LoadedPlugin& plugin = host.loadPlugin(padwatchModule());
    EXPECT_EQ(host.drawables().size(), 1U);
    EXPECT_EQ(host.hooks().size(), 3U);
    EXPECT_EQ(host.cvars().names().size(), 3U);
    host.unloadPlugin(plugin);
    EXPECT_EQ(host.drawables().size(), 0U);
    EXPECT_EQ(host.hooks().size(), 0U);
    EXPECT_TRUE(host.cvars().names().empty());
}

// Counts the console lines that contain `part`.
std::size_t linesWith(const simhost::Host& host, const std::string& part) {
    std::size_t found = 0;
    for (const auto& line : testsupport::consoleText(host.console())) found += line.find(part) != std::string::npos;
    return found;
}

TEST(Loader, RegistrationsFromOnUnloadOrTheDestructorAreRefusedAndNothingOutlivesTheModule) {
    // Such a plugin used to leave a drawable and a hook that ran code of a closed module.
    simhost::Host host;
    host.loadPlugin(fixtureModule("late_registrations"));
    host.reloadPlugin(*host.plugins().front());
    ASSERT_EQ(host.plugins().size(), 1U);
    EXPECT_EQ(host.drawables().size(), 0U);
    EXPECT_EQ(host.hooks().size(), 0U);
    host.unloadAll();
    for (const char* call : {"RegisterDrawable", "HookEvent", "bindTo"}) {
        // Twice for each unload: once from onUnload, once from the destructor.
        EXPECT_EQ(linesWith(host, std::string("plugin Late: ") + call + " refused: the plugin is being unloaded"), 4U)
            << call;
    }
    EXPECT_EQ(host.drawables().size(), 0U);
    EXPECT_EQ(host.hooks().size(), 0U);
    simhost::RecordingCanvas canvas;
    testsupport::HandFrames frames(host);
    frames.play(canvas);
    host.fireEvent("Function TAGame.GameEvent_TA.ResetPlayers", nullptr);
    EXPECT_TRUE(canvas.calls().empty());
}

TEST(Loader, ManagersOfAnUnloadedPluginFailSafely) {
    std::shared_ptr<CVarManagerWrapper> manager;
    std::shared_ptr<GameWrapper> game;
    {
        simhost::Host host;
        const simhost::LoadedPlugin& plugin = host.loadPlugin(fixtureModule("throwing_callbacks"));
        manager = plugin.plugin().varManager;
        game = plugin.plugin().game;
        EXPECT_NO_THROW(manager->log("while loaded"));
    }
    // The host itself is gone as well: these must not reach any of it.
    const auto message = [](const auto& call) {
        try {
            call();
        } catch (const std::logic_error& error) {
            return std::string(error.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([&] { manager->getCvar("scale"); }),
              "CVarManagerWrapper of plugin Fixture used after the plugin was unloaded");
    EXPECT_EQ(message([&] { game->GetCamera(); }), "GameWrapper of plugin Fixture used after the plugin was unloaded");
}

// Plugins ask for a variable by name every frame, and the answer is kept: it must follow the
// variable as another plugin registers it and takes it away, whichever names were asked between.
TEST(Loader, AVariableAskedForAgainIsFoundAsItComesAndGoes) {
    simhost::Host host;
    const std::shared_ptr<CVarManagerWrapper> manager = host.loadPlugin(fixtureModule("stamp")).plugin().varManager;
    EXPECT_FALSE(manager->getCvar("ui_color"));
    EXPECT_FALSE(manager->getCvar("ui_color"));
    const simhost::LoadedPlugin& padwatch = host.loadPlugin(PADWATCH_MODULE);
    ASSERT_TRUE(manager->getCvar("ui_color"));
    EXPECT_EQ(manager->getCvar("ui_color").getStringValue(), "#FFFF00FF");
    EXPECT_EQ(manager->getCvar("scale").getStringValue(), "5");
    EXPECT_EQ(manager->getCvar("ui_color").getStringValue(), "#FFFF00FF");
    host.unloadPlugin(padwatch);
    EXPECT_FALSE(manager->getCvar("ui_color"));
}

#if !defined(_WIN32)
// The file's text once it has `lines` lines, or what it has after a generous wait.
std::string waitForLines(const std::filesystem::path& file, std::size_t lines) {
    std::string text;
    for (int waited = 0; waited < 2000; ++waited) {
        text = testsupport::readText(file);
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

TEST(Loader, APluginThreadIsAnsweredWithALogicErrorAndNeverReachesHostState) {
    const auto folder = testsupport::freshTestFolder("simhost_lingering_");
    const auto report = folder / "report.txt";
    ::setenv("FIXTURE_THREAD_REPORT", report.c_str(), 1);
    {
        simhost::Host host;
        host.loadPlugin(fixtureModule("lingering_thread"));
        waitForLines(report, 1);
    }
    // By now the host and everything it held are freed; the thread asks again.
    EXPECT_EQ(waitForLines(report, 2),
              "while loaded: CVarManagerWrapper of plugin Lingering used off the host's thread\n"
              "after unload: CVarManagerWrapper of plugin Lingering used off the host's thread\n");
    ::unsetenv("FIXTURE_THREAD_REPORT");
    std::filesystem::remove_all(folder);
}
#endif

TEST(Loader, VariableNamesThatWouldReadBackAsOthersAreRefused) {
    simhost::Host host;
    host.loadPlugin(fixtureModule("bad_names"));
    EXPECT_EQ(host.cvars().names(), std::vector<std::string>{"fine_name_1"});
    EXPECT_EQ(linesWith(host, "refused: the handle tests false"), 5U);
    EXPECT_EQ(linesWith(host, "registerCvar '"), 5U);
    EXPECT_EQ(linesWith(host, "registerCvar 'a\\nenable' refused: expected a name of 1 to 64 letters, digits and '_'"),
              1U);
}

TEST(Loader, ReachesTheSettingsPageByCheckedCast) {
    simhost::Host host;
    const simhost::LoadedPlugin& padwatch = host.loadPlugin(padwatchModule());
    ASSERT_NE(padwatch.settingsWindow(), nullptr);
    EXPECT_EQ(padwatch.settingsWindow()->GetPanelTitle(), "Padwatch");
    const simhost::LoadedPlugin& fixture = host.loadPlugin(fixtureModule("throwing_callbacks"));
    EXPECT_EQ(fixture.settingsWindow(), nullptr);
}

TEST(Loader, ExceptionsFromCallbacksAreContainedAndLogged) {
    simhost::Host host;
    const simhost::LoadedPlugin& plugin = host.loadPlugin(fixtureModule("throwing_callbacks"));
    simhost::RecordingCanvas canvas;
    testsupport::HandFrames frames(host);
    simhost::Car& car = host.world().addCar("car", Vector{});
    for (int frame = 0; frame < 3; ++frame) frames.play(canvas);
    host.fireEvent(simhost::resetFunction);
    host.fireEvent(simhost::pickupFunction, &car);
    host.unloadPlugin(plugin);

    const std::vector<std::string> errors = testsupport::consoleText(host.console());
    ASSERT_EQ(errors.size(), 6U);
    EXPECT_EQ(errors[0], "error: plugin Fixture: drawable threw at frame 0 (t 0.000): drawable fault");
    EXPECT_EQ(errors[3],
              "error: plugin Fixture: hook Function TAGame.GameEvent_TA.ResetPlayers threw: reset hook fault");
    EXPECT_EQ(errors[4],
              "error: plugin Fixture: hook Function TAGame.VehiclePickup_TA.OnPickUp threw: an exception that is "
              "not a std::exception");
    EXPECT_EQ(errors[5], "error: plugin Fixture: onUnload threw: onUnload fault");
    EXPECT_TRUE(host.plugins().empty());
}

TEST(Loader, AHandleKeptPastItsCallThrowsInsteadOfReadingFreedMemory) {
    simhost::Host host;
    host.loadPlugin(fixtureModule("keeps_handles"));
    simhost::RecordingCanvas canvas;
    testsupport::HandFrames frames(host);
    {
        // Gone as soon as its hook has run, as a scenario's pickup at a place is.
        simhost::Car passing("passing", Vector{3072, 4096, 17});
        host.fireEvent(simhost::pickupFunction, &passing);
    }
    frames.play(canvas);
    frames.play(canvas);
    const std::vector<std::string> lines = testsupport::consoleText(host.console());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "error: plugin Fixture: drawable threw at frame 0 (t 0.000): CarWrapper used after its call",
                         "error: plugin Fixture: drawable threw at frame 1 (t 0.000): CarWrapper used after its call",
                         "error: plugin Fixture: drawable threw at frame 1 (t 0.000): CanvasWrapper used after its "
                         "call",
                     }));
    EXPECT_TRUE(canvas.calls().empty());
}

TEST(Loader, UnloadingOnePluginLeavesTheOtherWorking) {
    testsupport::PadwatchHost padwatch;
    simhost::Host& host = padwatch.host;
    const simhost::LoadedPlugin& fixture = host.loadPlugin(fixtureModule("keeps_handles"));
    host.unloadPlugin(fixture);
    EXPECT_EQ(host.plugins().size(), 1U);
    padwatch.command("enable 1");
    EXPECT_TRUE(*padwatch.padwatch().enabled) << "Padwatch's binding survives the other's unload";
    padwatch.setTime(100.0);
    padwatch.lookAlongX(Vector{2000, 0, 100});
    padwatch.pickupAt(Vector{3584, 0, 17});
    padwatch.setTime(100.5);
    const auto& drawn = padwatch.frame();
    ASSERT_EQ(drawn.size(), 1U) << "its hook fired and its drawable ran";
    EXPECT_EQ(drawn[0].text, "10");
    padwatch.command("enable 0");
    EXPECT_FALSE(*padwatch.padwatch().enabled);
}

TEST(Loader, AVariableLeavesWithThePluginThatRegisteredIt) {
    // The borrower keeps a handle to Padwatch's "scale"; once Padwatch is gone the handle still
    // answers with the last value, but nothing can reach the variable by name any more.
    testsupport::PadwatchHost padwatch;
    simhost::Host& host = padwatch.host;
    host.loadPlugin(fixtureModule("borrows_scale"));
    padwatch.command("scale 3");
    host.unloadPlugin(*padwatch.plugin);
    EXPECT_EQ(host.cvars().find("scale"), nullptr);
    EXPECT_FALSE(host.executeCommand("scale 4"));
    simhost::RecordingCanvas canvas;
    testsupport::HandFrames frames(host);
    frames.play(canvas);
    ASSERT_EQ(canvas.calls().size(), 1U);
    EXPECT_EQ(canvas.calls()[0].text, "3.000000");
}

TEST(Loader, ACellBoundToAnotherPluginsVariableLeavesBeforeItsModuleCloses) {
    // The binder's cell outlives the registry's reach once Padwatch, which registered "scale", is gone;
    // destroyed after the binder's module closed, its control block would run code that is not there.
    testsupport::PadwatchHost padwatch;
    simhost::Host& host = padwatch.host;
    const simhost::LoadedPlugin& binder = host.loadPlugin(fixtureModule("binds_scale"));
    host.unloadPlugin(*padwatch.plugin);
    host.unloadPlugin(binder);
    EXPECT_TRUE(host.plugins().empty());
    EXPECT_TRUE(testsupport::consoleText(host.console()).empty());
}

TEST(Loader, AHandleAPluginHoldsSurvivesItsVariableBeingRegisteredAnew) {
    // LooksAgain keeps the handle from its load and looks "scale" up again each frame; after Padwatch is
    // reloaded the fresh lookup reaches the new variable and the kept handle still answers.
    testsupport::PadwatchHost padwatch;
    simhost::Host& host = padwatch.host;
    host.loadPlugin(fixtureModule("looks_again"));
    padwatch.command("scale 3");
    simhost::RecordingCanvas canvas;
    testsupport::HandFrames frames(host);
    frames.play(canvas);
    host.reloadPlugin(*padwatch.plugin);
    frames.play(canvas);
    std::vector<std::string> texts;
    for (const auto& call : canvas.calls()) {
        if (call.plugin == "LooksAgain") texts.push_back(call.text);
    }
    // The kept handle keeps the old variable's last value; the fresh one finds the new variable, which
    // took the value the host remembered for it.
    EXPECT_EQ(texts, (std::vector<std::string>{"3.000000", "3.000000"}));
    host.executeCommand("scale 4");
    frames.play(canvas);
    texts.clear();
    for (const auto& call : canvas.calls()) {
        if (call.plugin == "LooksAgain") texts.push_back(call.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"3.000000", "4.000000"})) << "the kept handle is still there";
}

// The module's own entry points, without the host in between.
class ModuleEntryPoints : public testing::Test {
protected:
    simhost::DynamicLibrary library{padwatchModule()};
    const PluginExportRecord& record = *static_cast<const PluginExportRecord*>(library.symbol("exports"));
};

TEST_F(ModuleEntryPoints, RecordCarriesTheModuleIdentity) {
    EXPECT_EQ(record.apiVersion, 95);
    EXPECT_STREQ(record.className, "Padwatch");
    EXPECT_STREQ(record.displayName, "Padwatch");
    EXPECT_STREQ(record.versionText, "1.0.0.153");
    EXPECT_EQ(record.typeFlags, 1U);
    EXPECT_NE(std::string(record.sourceFile).find("Padwatch.cpp"), std::string::npos);
    EXPECT_EQ(reinterpret_cast<void*>(record.createInstance), library.symbol("getPlugin"));
    EXPECT_EQ(reinterpret_cast<void*>(record.releaseInstance), library.symbol("deleteMe"));
}

TEST_F(ModuleEntryPoints, InstanceLifecycle) {
    record.releaseInstance();  // before any getPlugin: nothing to do
    PluginInstance* first = record.createInstance();
    PluginInstance* second = record.createInstance();
    ASSERT_EQ(first, second);
    ASSERT_TRUE(*first);
    std::weak_ptr<BakkesMod::Plugin::BakkesModPlugin> object = *first;
    EXPECT_EQ(object.use_count(), 1);

    static_cast<Padwatch&>(**first).pickupTimes.at(3) = 12.5F;
    PluginInstance held = *first;  // a copy the host keeps
    record.releaseInstance();
    EXPECT_FALSE(*first);
    EXPECT_FALSE(object.expired());
    held.reset();
    EXPECT_TRUE(object.expired());

    PluginInstance* fresh = record.createInstance();
    EXPECT_EQ(fresh, first);
    ASSERT_TRUE(*fresh);
    EXPECT_EQ(static_cast<Padwatch&>(**fresh).pickupTimes, std::vector<float>(6, 0.0F));
    record.releaseInstance();
}

struct ValueRead {
    const char* number;    // set on "number" (registered as the number 2.75)
    const char* expected;  // "INT|TEXT" as the plugin reads it back
};

TEST(SdkReads, WholeNumbersTextAndTheCarsOfTheMatch) {
    simhost::Host host;
    host.world().addCar("a", Vector{1, 2, 17});
    host.world().addCar("b", Vector{3, 4, 17});
    host.loadPlugin(fixtureModule("reads_values"));
    simhost::RecordingCanvas canvas;
    testsupport::HandFrames frames(host);
    const ValueRead reads[] = {
        {"2.75", "2|2.75"},          {"-2.75", "-2|-2.75"},          {"0", "0|0"},
        {"1e12", "2147483647|1e12"}, {"-1e12", "-2147483648|-1e12"},
    };
    for (const ValueRead& read : reads) {
        ASSERT_TRUE(host.executeCommand(std::string("number ") + read.number));
        frames.play(canvas);
        std::vector<std::string> texts;
        for (const auto& call : canvas.calls()) texts.push_back(call.text);
        ASSERT_EQ(texts, (std::vector<std::string>{"car", "car", read.expected, "0|some text"})) << read.number;
        EXPECT_EQ(canvas.calls()[1].position.X, 3.0F) << "the cars in the order they joined";
    }
    host.world().setGameStatePresent(false);
    frames.play(canvas);
    EXPECT_TRUE(canvas.calls().empty());
}

}  // namespace

namespace {

// A rebuild that is another plugin (a module of another class written over the watched one) is
// named for what was loaded, not for what it replaced. (Windows keeps a loaded DLL from being
// replaced, so there a rebuild cannot land on the module's path while it runs.)
#if !defined(_WIN32)
TEST(Loader, AReloadThatBringsAnotherClassSaysSo) {
    const auto work = testsupport::freshTestFolder("simhost_reload_class_");
    const auto module = work / ("watched" FIXTURE_SUFFIX);
    std::filesystem::copy_file(fixtureModule("stamp"), module);
    simhost::Host host;
    host.loadPlugin(module);
    std::filesystem::copy_file(fixtureModule("match_probe"), work / "next",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(work / "next", module);
    EXPECT_TRUE(host.executeCommand("plugin reload Stamp"));
    const auto lines = testsupport::consoleText(host.console());
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               return line.starts_with("plugin Stamp replaced by plugin MatchProbe, loaded from ");
                           }),
              lines.end())
        << testing::PrintToString(lines);
    ASSERT_EQ(host.plugins().size(), 1U);
    EXPECT_EQ(host.plugins().front()->name(), "MatchProbe");
    host.unloadAll();
    std::filesystem::remove_all(work);
}
#endif

}  // namespace
