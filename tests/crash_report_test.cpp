// The line a crash leaves, whoever could write it: a plugin's thread of its
// own crashing while another plugin's code runs on the host's thread is that
// thread's module's crash; a plugin that blocks or ignores the signal, or
// raises one the crash handler does not take, is still named, by the
// supervising parent, from the call the shared mirror holds.
#include <csignal>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/padwatch_host.h"
#include "support/simhost_process.h"

namespace {

using testsupport::quoted;

class CrashLine : public testing::Test {
protected:
    std::filesystem::path work = testsupport::freshTestFolder("simhost_crash_line_");
    void TearDown() override { std::filesystem::remove_all(work); }

    std::string scenario(const std::string& keys) const {
        std::ofstream(work / "s.json") << "{" << keys << "}";
        return quoted(work / "s.json");
    }
    testsupport::SimhostOutcome run(const std::string& arguments, const std::string& environment = "") const {
        return testsupport::runSimhost(work, arguments, environment);
    }
};

TEST_F(CrashLine, ACrashOnAPluginsOwnThreadIsBlamedOnItsModuleNotOnTheCallRunning) {
#if defined(SIMHOST_TESTS_SANITIZED)
    GTEST_SKIP() << "the sanitizer ends the process at the null store itself, before any signal";
#endif
    const auto outcome = run("run " + scenario(R"("duration": 3, "fps": 30)") + " --plugin " +
                             quoted(testsupport::fixtureModule("thread_culprit")) + " --plugin " +
                             quoted(testsupport::fixtureModule("slow_innocent")));
#if !defined(SIMHOST_TESTS_SANITIZED)
    EXPECT_EQ(outcome.status, 128 + SIGSEGV) << outcome.err;
#endif
    EXPECT_NE(outcome.err.find("a thread other than the host's crashed in module "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("libfixture_thread_culprit"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("Innocent crashed"), std::string::npos) << outcome.err;
}

struct HiddenSignal {
    const char* way;
    int signal;
    const char* line;
};

class HiddenSignalCrash : public CrashLine, public testing::WithParamInterface<HiddenSignal> {};

TEST_P(HiddenSignalCrash, IsNamedByTheSupervisingParent) {
#if defined(SIMHOST_TESTS_SANITIZED)
    if (GetParam().signal == SIGSEGV) GTEST_SKIP() << "the sanitizer ends the process at the null store itself";
#endif
    const auto outcome = run("run " + scenario(R"("duration": 1, "fps": 10)") + " --plugin " +
                                 quoted(testsupport::fixtureModule("signal_hider")),
                             std::string("FIXTURE_SIGNAL_WAY=") + GetParam().way);
    EXPECT_EQ(outcome.status, 128 + GetParam().signal) << outcome.err;
    EXPECT_NE(outcome.err.find(GetParam().line), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HiddenSignalCrash,
    testing::Values(HiddenSignal{"block", SIGSEGV, "plugin SignalHider crashed in its drawable at frame 2: SIGSEGV\n"},
                    HiddenSignal{"ignore", SIGSEGV, "plugin SignalHider crashed in its drawable at frame 2: SIGSEGV\n"},
                    HiddenSignal{"term", SIGTERM, "plugin SignalHider crashed in its drawable at frame 2: SIGTERM\n"}),
    [](const auto& info) { return std::string(info.param.way); });

}  // namespace
