// The conformance checker against Padwatch and against modules broken on purpose.
#include <sstream>

#include <ostream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "check/check_command.h"
#include "check/conformance.h"
#include "support/padwatch_host.h"

namespace {

struct Report {
    int status;
    nlohmann::json results;
};

// Long enough for 100 load/unload cycles on a loaded machine, and for them under the sanitizers,
// which run them several times slower.
#if defined(SIMHOST_TESTS_SANITIZED)
constexpr int checkTimeoutMs = 15000;
#else
constexpr int checkTimeoutMs = 5000;
#endif

Report check(const std::filesystem::path& module, std::optional<std::string> only = std::nullopt,
             bool strictHooks = false) {
    simhost::CheckOptions options;
    options.json = true;
    options.strictHooks = strictHooks;
    options.only = std::move(only);
    options.timeout = std::chrono::milliseconds(checkTimeoutMs);
    std::ostringstream out;
    std::ostringstream err;
    const int status = simhost::runChecks(module, options, out, err);
    return Report{status, nlohmann::json::parse(out.str())["results"]};
}

TEST(Checker, PadwatchPassesEveryCheck) {
    const Report report = check(testsupport::padwatchModule());
    EXPECT_EQ(report.status, 0);
    ASSERT_EQ(report.results.size(), simhost::conformanceChecks().size());
    for (const auto& result : report.results) EXPECT_EQ(result["status"], "passed") << result.dump();
}

struct FixtureCase {
    const char* fixture;
    const char* check;
    const char* status;
    const char* reason;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.fixture << " " << c.check; }

class BrokenModuleCheck : public testing::TestWithParam<FixtureCase> {};

TEST_P(BrokenModuleCheck, FailsTheCheckItIsMadeToFail) {
#if defined(_WIN32)
    const std::string status = GetParam().status;
    if (status == "crashed" || status == "timeout") GTEST_SKIP() << "checks run in-process on Windows";
#endif
    const Report report = check(testsupport::fixtureModule(GetParam().fixture), GetParam().check);
    EXPECT_EQ(report.status, 1);
    ASSERT_EQ(report.results.size(), 1U);
    EXPECT_EQ(report.results[0]["name"], GetParam().check);
    EXPECT_EQ(report.results[0]["status"], GetParam().status);
    EXPECT_NE(report.results[0]["reason"].get<std::string>().find(GetParam().reason), std::string::npos)
        << report.results[0].dump();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenModuleCheck,
    testing::Values(
        FixtureCase{"no_record", "record-fields", "failed", "no 'exports' record"},
        FixtureCase{"wrong_api", "record-fields", "failed", "apiVersion is 94, expected 95"},
        FixtureCase{"null_create", "record-fields", "failed", "exports.createInstance is null, expected a function"},
        FixtureCase{"empty_instance", "single-instance", "failed", "empty instance"},
        FixtureCase{"throwing_onload", "load-with-game", "failed", "onLoad threw: fixture onLoad failed"},
        FixtureCase{"throwing_callbacks", "frames-without-game", "failed",
                    "drawable threw at frame 0 (t 0.000): drawable fault"},
        FixtureCase{"throwing_callbacks", "unload-release", "failed", "onUnload threw: onUnload fault"},
        // A match's frames: the callback and the frame, for an exception and for a crash.
        FixtureCase{"throwing_callbacks", "match-frames", "failed",
                    "plugin Fixture: drawable threw at frame 0 (t 0.000): drawable fault"},
        // SIGSEGV, or the SIGABRT a sanitizer turns it into.
        FixtureCase{"crasher", "match-frames", "crashed", "plugin Crasher crashed in its drawable at frame 30: SIG"},
        FixtureCase{"throwing_settings", "settings-interface", "failed", "settings page threw: settings page fault"},
        FixtureCase{"crashing_onload", "load-with-game", "crashed", "killed by signal 6"},
        FixtureCase{"forgets_context", "settings-interface", "crashed",
                    "(a settings page that did not adopt the host's GUI context in AdoptGuiContext is the usual "
                    "cause)"},
        // The child's own crash line names the callback.
        FixtureCase{"forgets_context", "settings-interface", "crashed", "plugin Fixture crashed in its settings page"},
        FixtureCase{"crashing_onload", "settings-interface", "crashed",
                    "plugin Fixture crashed in its onLoad: SIGABRT"},
        FixtureCase{"hanging_onload", "load-without-game", "timeout", "no result within "},
        // A console command is run as a user would run it, and its exception is the plugin's fault.
        FixtureCase{"throwing_notifier", "match-frames", "failed", "notifier fault"},
        // Frames are whole frames: a plugin's Execute and SetTimeout callbacks run in them.
        FixtureCase{"throwing_execute", "frames-without-game", "failed",
                    "Execute callback threw at frame 0 (t 0.000): execute fault"},
        FixtureCase{"throwing_execute", "load-unload-cycles", "failed", "cycle 1: "}),
    [](const auto& info) { return std::string(info.param.fixture) + "_" + std::to_string(info.index); });

#if !defined(_WIN32)
// Faults that only a check in a child process of its own can survive.
INSTANTIATE_TEST_SUITE_P(ChildProcessFixtures, BrokenModuleCheck,
                         testing::Values(
                             // It leaves the check's process group for the checker's own and hangs there.
                             FixtureCase{"group_leaver", "load-with-game", "timeout", "no result within "},
                             FixtureCase{"channel_scribbler", "load-with-game", "failed",
                                         "the module wrote into the checker's result channel"}),
                         [](const auto& info) {
                             return std::string(info.param.fixture) + "_" + std::to_string(info.index);
                         });
#endif

#if !defined(_WIN32)
TEST(Checker, TheSettingsPageHintGoesOnlyWithACrashInASettingsPage) {
    const Report report = check(testsupport::fixtureModule("crashing_onload"), "settings-interface");
    ASSERT_EQ(report.results.size(), 1U);
    EXPECT_EQ(report.results[0]["reason"].get<std::string>().find("usual cause"), std::string::npos)
        << report.results[0].dump();
}
#endif

TEST(Checker, ChecksThatNeedAGoodRecordSkipAndTheRunGoesOn) {
    const Report report = check(testsupport::fixtureModule("no_record"));
    EXPECT_EQ(report.status, 1);
    ASSERT_EQ(report.results.size(), simhost::conformanceChecks().size());
    EXPECT_EQ(report.results[0]["status"], "failed");
    for (std::size_t i = 1; i < report.results.size(); ++i) EXPECT_EQ(report.results[i]["status"], "skipped");
}

TEST(Checker, AnUnknownCheckNameIsABadArgument) {
    simhost::CheckOptions options;
    options.only = "does-not-exist";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(simhost::runChecks(testsupport::padwatchModule(), options, out, err), 2);
    EXPECT_NE(err.str().find("--only: expected one of record-fields"), std::string::npos) << err.str();
}

}  // namespace

namespace {

// A plugin written for the game hooks functions this host never fires: a warning that names them and
// `simhost hooks`, never a failure. The match probe, which uses every call beyond Padwatch's, passes all.
TEST(Checker, AHookTheHostNeverFiresIsAWarningPointingToTheHookList) {
    const Report careless = check(testsupport::fixtureModule("careless"), "load-with-game");
    EXPECT_EQ(careless.status, 0);
    ASSERT_EQ(careless.results.size(), 1U);
    EXPECT_EQ(careless.results[0]["status"], "passed");
    EXPECT_NE(careless.results[0]["reason"].get<std::string>().find(
                  "warning: plugin Careless: hooks 'Function TAGame.Ball_TA.Explode', which this host never fires "
                  "(simhost hooks lists those it does)"),
              std::string::npos)
        << careless.results[0].dump();
    const Report strict = check(testsupport::fixtureModule("careless"), "load-with-game", true);
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.results[0]["status"], "failed") << "--strict-hooks makes it a failure";
    const Report probe = check(testsupport::fixtureModule("match_probe"));
    EXPECT_EQ(probe.status, 0);
    for (const auto& result : probe.results) EXPECT_NE(result["status"], "failed") << result.dump();
}

// The check's match has a simulated ball that scores and is kicked off, and state set by events; a
// plugin that writes the game's state itself passes it.
TEST(Checker, AMatchWithASimulatedBallAndAPluginThatWritesStatePasses) {
    const Report writer = check(testsupport::fixtureModule("state_writer"));
    EXPECT_EQ(writer.status, 0);
    for (const auto& result : writer.results) EXPECT_NE(result["status"], "failed") << result.dump();
    const Report match = check(testsupport::fixtureModule("match_probe"), "match-frames");
    ASSERT_EQ(match.results.size(), 1U);
    EXPECT_NE(match.results[0]["reason"].get<std::string>().find("a simulated ball, goals, a kickoff, state set"),
              std::string::npos)
        << match.results[0].dump();
}

}  // namespace
