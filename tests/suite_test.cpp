// `simhost test` as a plugin's CI runs it: a suite with a case that passes, one whose draws
// differ, one that crashes, one that hangs and one that cannot run; the JUnit report read back
// by an XML parser; shards that together run every case once.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/padwatch_host.h"
#include "support/simhost_process.h"

namespace {

using testsupport::quoted;

using testsupport::linesOf;

// The case lines of a run: "VERDICT  PATH", without their times.
std::vector<std::string> verdicts(const std::string& out) {
    std::vector<std::string> result;
    for (const std::string& line : linesOf(out)) {
        if (line.empty() || line[0] == ' ' || line.find(" passed, ") != std::string::npos) continue;
        result.push_back(line.substr(0, line.rfind("  (")));
    }
    return result;
}

class Suite : public testing::Test {
protected:
    std::filesystem::path work = testsupport::freshTestFolder("simhost_suite_");
    std::filesystem::path cases = work / "cases";

    void SetUp() override {
        std::filesystem::create_directories(cases / "more");
        const auto scenario = [&](const std::filesystem::path& name, const char* fixture, const char* keys) {
            std::ofstream(cases / name) << R"({"duration": 1, "fps": 10, "plugin": )"
                                        << nlohmannQuoted(testsupport::fixtureModule(fixture).string()) << keys << "}";
        };
        scenario("pass.json", "stamp", "");
        scenario("more/differs.json", "stamp", "");
        scenario("crashes.json", "crasher", R"(, "fps": 60)");
        scenario("hangs.json", "hanging_onload", "");
        std::ofstream(cases / "broken.json") << R"({"fps": 10})";
        std::ofstream(cases / "broken.expected.jsonl") << "";
        std::ofstream(cases / "notes.json") << "{}";  // no expected draws beside it: not a case
        EXPECT_EQ(
            run("test " + quoted(cases / "pass.json") + " " + quoted(cases / "more" / "differs.json") + " " +
                quoted(cases / "crashes.json") + " " + quoted(cases / "hangs.json") + " --update-expect --timeout 2")
                .status,
            3)
            << "the crash and the hang write nothing, and fail";
        std::string expected = testsupport::readText(cases / "more" / "differs.expected.jsonl");
        expected.replace(expected.find("\"stamp\""), 7, "\"stomp\"");
        std::ofstream(cases / "more" / "differs.expected.jsonl") << expected;
        std::ofstream(cases / "crashes.expected.jsonl") << "";
        std::ofstream(cases / "hangs.expected.jsonl") << "";
    }
    void TearDown() override { std::filesystem::remove_all(work); }

    static std::string nlohmannQuoted(const std::string& text) { return "\"" + text + "\""; }
    testsupport::SimhostOutcome run(const std::string& arguments) const {
        return testsupport::runSimhost(work, arguments);
    }
};

TEST_F(Suite, EachCaseGetsItsVerdictAndTheSuiteGoesOn) {
    const auto outcome = run("test " + quoted(cases) + " --timeout 2 -j 2 --junit report.xml");
    EXPECT_EQ(outcome.status, 3) << outcome.out << outcome.err;
    const std::string dir = cases.string();
    EXPECT_EQ(verdicts(outcome.out),
              (std::vector<std::string>{"ERROR    " + dir + "/broken.json", "CRASH    " + dir + "/crashes.json",
                                        "TIMEOUT  " + dir + "/hangs.json", "FAIL     " + dir + "/more/differs.json",
                                        "PASS     " + dir + "/pass.json"}))
        << outcome.out;
    EXPECT_NE(outcome.out.find("    " + dir + "/broken.json: $: a scenario needs \"duration\""), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("plugin Crasher crashed in its drawable at frame 30: SIGSEGV"), std::string::npos);
    EXPECT_NE(outcome.out.find("  differs in text: \"stomp\" expected, \"stamp\" drawn"), std::string::npos);
    EXPECT_NE(outcome.out.find("\n1 passed, 4 failed\n"), std::string::npos) << outcome.out;

    // Read back as a CI system reads it: an XML parser.
    const std::string parse =
        "python3 -c \"import xml.etree.ElementTree as E; s = E.parse('report.xml').getroot().find('testsuite'); "
        "print(s.get('tests'), s.get('failures'), s.get('errors'), "
        "' '.join(c.get('name').rsplit('/', 1)[1] + ':' + (c[0].get('type') if len(c) else 'PASS') "
        "for c in s.findall('testcase')))\" >parsed.txt";
    ASSERT_EQ(std::system(("cd " + quoted(work) + " && " + parse).c_str()), 0);
    EXPECT_EQ(testsupport::readText(work / "parsed.txt"),
              "5 1 3 broken.json:ERROR crashes.json:CRASH hangs.json:TIMEOUT differs.json:FAIL pass.json:PASS\n");
}

TEST_F(Suite, ShardsTogetherRunEveryCaseOnce) {
    std::vector<std::string> all;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        const auto outcome = run("test " + quoted(cases) + " --timeout 2 --shard " + shard);
        for (const std::string& line : verdicts(outcome.out)) all.push_back(line.substr(line.find(cases.string())));
    }
    std::sort(all.begin(), all.end());
    const std::string dir = cases.string();
    EXPECT_EQ(all, (std::vector<std::string>{dir + "/broken.json", dir + "/crashes.json", dir + "/hangs.json",
                                             dir + "/more/differs.json", dir + "/pass.json"}));
    for (const char* bad : {"0/2", "3/2", "1", "a/b", "1/2x"}) {
        const auto outcome = run("test " + quoted(cases) + " --shard " + bad);
        EXPECT_EQ(outcome.status, 2) << bad;
        EXPECT_NE(outcome.err.find("--shard: expected K/N with 1 <= K <= N"), std::string::npos) << outcome.err;
    }
}

TEST_F(Suite, AFolderWithoutCasesOrAPathThatIsNoneIsBadInput) {
    std::filesystem::create_directories(work / "empty");
    EXPECT_EQ(run("test " + quoted(work / "empty")).status, 2);
    const auto missing = run("test " + quoted(work / "nowhere"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("expected a scenario file or a folder of them, found neither"), std::string::npos);
}

}  // namespace
