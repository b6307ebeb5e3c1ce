// `simhost info`: each module's record and its own console variables and commands, whatever the module's text.
#include <string>

#include <gtest/gtest.h>

#include "support/simhost_test.h"

namespace {

using Info = testsupport::SimhostTest;

// Padwatch is given first on the command line, so its record must come before Stamp's. The search
// for "  scale" starts at Stamp's record, so it finds only a repeat of Padwatch's variable under
// Stamp.
TEST_F(Info, InfoListsEachModuleWithItsOwnVariables) {
    const testsupport::SimhostOutcome outcome =
        run("info --plugin " + testsupport::quoted(testsupport::padwatchModule()) + " --plugin " + fixture("stamp"));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto stamp = outcome.out.find("class        Stamp");
    ASSERT_NE(stamp, std::string::npos) << outcome.out;
    EXPECT_LT(outcome.out.find("class        Padwatch"), stamp);
    EXPECT_EQ(outcome.out.find("  scale", stamp), std::string::npos) << "Padwatch's variables are listed once";
}

TEST_F(Info, InfoListsEachModulesOwnCommandsBesideItsVariables) {
    const testsupport::SimhostOutcome outcome =
        run("info --plugin " + fixture("match_probe") + " --plugin " + fixture("stamp"));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto probe = outcome.out.find("class        MatchProbe");
    const auto stamp = outcome.out.find("class        Stamp");
    ASSERT_NE(stamp, std::string::npos) << outcome.out;
    // Each search starts at that module's own record. The probe line must follow MatchProbe's
    // heading, and Stamp's commands section must hold only "unloaded", without the probe's
    // command.
    EXPECT_NE(outcome.out.find("console commands:\n  probe  \"drives the probe\"\n", probe), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("console commands:\nunloaded\n", stamp), std::string::npos)
        << "the probe's command is its own: " << outcome.out;
}

TEST_F(Info, InfoContainsAThrowingPageTitleAndEscapesPluginText) {
    const testsupport::SimhostOutcome outcome = run("info --plugin " + fixture("throwing_title"));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The thrown title is replaced in the record by a placeholder, the exception's text goes to
    // stderr, and the run still exits 0.
    EXPECT_NE(outcome.out.find("settings     (the page's title could not be read)"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("plugin Fixture: settings page title threw: no title today"), std::string::npos)
        << outcome.err;
    const testsupport::SimhostOutcome odd = run("info --plugin " + fixture("odd_class"));
    EXPECT_EQ(odd.status, 0) << odd.err;
    // A raw byte in the class name is printed escaped, as \xff.
    EXPECT_NE(odd.out.find("class        Bad\\xff"), std::string::npos) << odd.out;
}

}  // namespace
