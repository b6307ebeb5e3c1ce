// `simhost test` as a plugin's CI runs it: a suite with a case that passes, one whose draws
// differ, one that crashes, one that hangs and one that cannot run; the JUnit report read back
// by an XML parser; the HTML report loaded in a real browser; shards that together run every
// case once.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "suite/junit_report.h"

#include "support/padwatch_host.h"
#include "support/simhost_process.h"

namespace {

using testsupport::quoted;

using testsupport::linesOf;

// The case lines of a run: "VERDICT  PATH", without their times.
std::vector<std::string> verdicts(const std::string& out) {
    // This skips blank lines, indented detail lines and the "N passed, M failed" summary. It then
    // cuts each remaining line at its last "  (", dropping the time. A line without one is kept
    // whole, because rfind gives npos.
    std::vector<std::string> result;
    for (const std::string& line : linesOf(out)) {
        if (line.empty() || line[0] == ' ' || line.find(" passed, ") != std::string::npos) continue;
        result.push_back(line.substr(0, line.rfind("  (")));
    }
    return result;
}

// Builds a folder holding five cases and one file that is not a case. It records expected draws
// for the cases that run, then changes one expectation so that case draws differently.
class Suite : public testing::Test {
protected:
    // Each test gets a new folder, and TearDown removes it.
    std::filesystem::path work = testsupport::freshTestFolder("simhost_suite_");
    std::filesystem::path cases = work / "cases";

    void SetUp() override {
        std::filesystem::create_directories(cases / "more");
        // `keys` is spliced in just before the closing brace, so it must be empty or begin with a
        // comma.
        const auto scenario = [&](const std::filesystem::path& name, const char* fixture, const char* keys) {
            std::ofstream(cases / name) << R"({"duration": 1, "fps": 10, "plugin": )"
                                        << nlohmannQuoted(testsupport::fixtureModule(fixture).string()) << keys << "}";
        };
        scenario("pass.json", "stamp", "");
        scenario("more/differs.json", "stamp", "");
        scenario("crashes.json", "crasher", R"(, "fps": 60)");
        scenario("hangs.json", "hanging_onload", "");
        // With no "duration", this scenario is refused. Its expected file still makes it a case,
        // and the case reports ERROR.
        std::ofstream(cases / "broken.json") << R"({"fps": 10})";
        std::ofstream(cases / "broken.expected.jsonl") << "";
        std::ofstream(cases / "notes.json") << "{}";  // no expected draws beside it: not a case
        // --update-expect writes expected draws for the cases that finish. The status is 3 because
        // the crash and the hang fail.
        EXPECT_EQ(
            run("test " + quoted(cases / "pass.json") + " " + quoted(cases / "more" / "differs.json") + " " +
                quoted(cases / "crashes.json") + " " + quoted(cases / "hangs.json") + " --update-expect --timeout 2")
                .status,
            3)
            << "the crash and the hang write nothing, and fail";
        std::string expected = testsupport::readText(cases / "more" / "differs.expected.jsonl");
        // The length 7 is that of "\"stamp\"". If the recorded draws held no such text, find would
        // return npos and replace would throw, ending SetUp.
        expected.replace(expected.find("\"stamp\""), 7, "\"stomp\"");
        std::ofstream(cases / "more" / "differs.expected.jsonl") << expected;
        // Empty expected files make the crash and the hang cases of the folder too.
        std::ofstream(cases / "crashes.expected.jsonl") << "";
        std::ofstream(cases / "hangs.expected.jsonl") << "";
    }
    void TearDown() override { std::filesystem::remove_all(work); }

    // Wraps the text in double quotes to form a JSON string, changing nothing inside it.
    static std::string nlohmannQuoted(const std::string& text) { return "\"" + text + "\""; }
    // Every run starts in the test's own folder, so relative paths and report names resolve there.
    testsupport::SimhostOutcome run(const std::string& arguments) const {
        return testsupport::runSimhost(work, arguments);
    }
};

// Given the folder, with two cases run at a time, verdicts still come out sorted by path.
// notes.json is skipped because it has no expected draws.
TEST_F(Suite, EachCaseGetsItsVerdictAndTheSuiteGoesOn) {
    const auto outcome = run("test " + quoted(cases) + " --timeout 2 -j 2 --junit report.xml");
    // Status 3 means the suite ran but at least one case did not pass.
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
    // Of 5 cases, the drawing difference counts as a failure, while ERROR, CRASH and TIMEOUT are
    // the 3 errors.
    EXPECT_EQ(testsupport::readText(work / "parsed.txt"),
              "5 1 3 broken.json:ERROR crashes.json:CRASH hangs.json:TIMEOUT differs.json:FAIL pass.json:PASS\n");
}

TEST_F(Suite, AFailedExpectEventIsACaseFailureWithItsMessageAsTheReason) {
    const std::filesystem::path folder = work / "expects";
    std::filesystem::create_directories(folder);
    const std::string start = R"({"duration": 1, "fps": 10, "plugin": )" +
                              nlohmannQuoted(testsupport::fixtureModule("stamp").string()) + R"(, "events": [)";
    // The first run has no events and records the expected draws. The second adds an expect event
    // at 0.5 s, and the recorded draws do not satisfy it.
    std::ofstream(folder / "scores.json") << start << "]}";
    ASSERT_EQ(run("test " + quoted(folder / "scores.json") + " --update-expect").status, 0);
    std::ofstream(folder / "scores.json")
        << start << R"({"t": 0.5, "type": "expect", "score": [1, 0], "message": "the shot scores"}]})";

    const auto outcome = run("test " + quoted(folder) + " --junit report.xml");
    EXPECT_EQ(outcome.status, 3) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("FAIL     " + (folder / "scores.json").string()), std::string::npos) << outcome.out;
    const std::string parse =
        "python3 -c \"import xml.etree.ElementTree as E; "
        "print(E.parse('report.xml').getroot().find('testsuite').find('testcase')[0].get('message'))\" >parsed.txt";
    ASSERT_EQ(std::system(("cd " + quoted(work) + " && " + parse).c_str()), 0);
    // At fps 10, 0.5 s is frame 5. The JUnit message carries the case's exit status 7 and the
    // event's own message.
    EXPECT_EQ(testsupport::readText(work / "parsed.txt"),
              "exit status 7: " + (folder / "scores.json").string() +
                  ": events[0] at 0.5 s (frame 5): the shot scores: expected the score [1, 0], found [0, 0]\n");
}

// The page as a person's browser shows it: headless Chromium loads it from the disk, with no
// network, runs its script and dumps the document it made.
TEST_F(Suite, TheReportShowsEveryCaseAndTheFailuresPicturesInABrowser) {
    // The test is skipped, not failed, on machines without chromium.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    const auto outcome = run("test " + quoted(cases) + " --timeout 2 --report report");
    EXPECT_EQ(outcome.status, 3) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("\nreport: report/index.html\n"), std::string::npos) << outcome.out;
    // Chromium will not start as root without giving up its sandbox; a user's never runs as root.
    const std::string sandbox = ::geteuid() == 0 ? " --no-sandbox" : "";
    // A user data folder inside `work` keeps the browser's profile within the test folder, removed
    // in TearDown. The 60-second timeout bounds a browser that never exits.
    const std::string browse =
        "timeout 60 chromium --headless --disable-gpu --no-first-run --disable-sync "
        "--disable-background-networking --disable-component-update --user-data-dir=" +
        quoted(work / "browser") + sandbox + " --dump-dom " +
        quoted(std::filesystem::path("file://" + (work / "report" / "index.html").string())) + " >dom.html 2>/dev/null";
    ASSERT_EQ(std::system(("cd " + quoted(work) + " && " + browse).c_str()), 0);
    const std::string dom = testsupport::readText(work / "dom.html");

    // Rows are lines starting with a case row's opening tag, cut to begin at the cases folder's
    // path.
    std::vector<std::string> rows;
    for (const std::string& line : linesOf(dom)) {
        if (line.rfind("<tr class=\"case ", 0) == 0) rows.push_back(line.substr(line.find(cases.string())));
    }
    ASSERT_EQ(rows.size(), 5U) << dom.substr(0, 2000);
    // Each case must appear in exactly one row: none dropped, none repeated.
    for (const char* name : {"broken.json", "crashes.json", "hangs.json", "more/differs.json", "pass.json"}) {
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [&](const std::string& row) { return row.find("/" + std::string(name)) != row.npos; }),
                  1)
            << name << " is not listed once";
    }
    // The difference's frame twice and the timeline, each decoded by the browser.
    EXPECT_NE(dom.find("3 of 3 pictures shown"), std::string::npos) << dom.substr(0, 2000);
    // Only the FAIL section for differs.json is searched for its pictures, up to its closing tag.
    const auto section = dom.find("<h2>FAIL " + (cases / "more" / "differs.json").string() + "</h2>");
    ASSERT_NE(section, std::string::npos);
    const std::string failure = dom.substr(section, dom.find("</section>", section) - section);
    // data-shown is read from the document as chromium dumped it, after the page's script ran.
    for (const char* picture : {"expected", "drawn", "timeline"}) {
        const auto img = failure.find("<img class=\"" + std::string(picture) + "\"");
        ASSERT_NE(img, std::string::npos) << picture;
        const std::string tag = failure.substr(img, failure.find('>', img) - img);
        EXPECT_NE(tag.find("data-shown=\"yes\""), std::string::npos) << picture << ": " << tag.substr(0, 200);
    }
    EXPECT_NE(failure.find("differs in text: \"stomp\" expected, \"stamp\" drawn"), std::string::npos)
        << failure.substr(0, 2000);
    // The pictures live in the page: nothing else is left beside it.
    std::vector<std::string> files;
    // The listing must hold only index.html, so every picture is carried inside the page.
    for (const auto& entry : std::filesystem::directory_iterator(work / "report")) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"index.html"});

    // One file for both reports is refused before any case runs.
    const auto twice = run("test " + quoted(cases / "pass.json") + " --junit report/index.html --report report");
    // Status 2 with empty stdout shows the clash is refused before any case line is printed.
    EXPECT_EQ(twice.status, 2) << twice.out << twice.err;
    EXPECT_EQ(twice.out, "");
}

// Ctrl-C or a CI runner's SIGTERM reaches the suite, not the cases' own process groups: the suite
// stops the cases it started, then ends by the signal.
TEST_F(Suite, ASignalStopsTheCasesWithTheSuite) {
    // The shell writes the suite's pid here. The polling loop below reads it, and an empty read
    // means it is not written yet.
    const auto pidFile = work / "suite.pid";
    // The case hangs; the suite's own --timeout ends it in any event.
    const std::string start = "cd " + quoted(work) + " && { " + quoted(SIMHOST_EXECUTABLE) + " test " +
                              quoted(cases / "hangs.json") + " --timeout 20 >out.txt 2>err.txt & echo $! >" +
                              quoted(pidFile) + "; wait $!; echo $? >status.txt; }";
    // std::system blocks until the suite ends, so it runs on its own thread while this one sends
    // the signal.
    std::thread suite([&] { std::system(start.c_str()); });
    pid_t suitePid = 0;
    pid_t casePid = 0;
    // This polls for up to 5 s, 500 tries 10 ms apart: first for the pid file, then for a first
    // child listed by the suite's main thread.
    for (int i = 0; i < 500 && casePid == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string pid = testsupport::readText(pidFile);
        if (pid.empty()) continue;
        suitePid = std::stoi(pid);
        std::istringstream children(testsupport::readText("/proc/" + std::to_string(suitePid) + "/task/" +
                                                          std::to_string(suitePid) + "/children"));
        children >> casePid;
    }
    // The case is seen from the moment it is forked; its group is made a moment after, by the
    // suite and by the case, whichever runs first.
    pid_t caseGroup = casePid != 0 ? ::getpgid(casePid) : 0;
    // This waits up to a further second for the case to lead its own process group.
    for (int i = 0; i < 100 && casePid != 0 && caseGroup != casePid; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        caseGroup = ::getpgid(casePid);
    }
    // Only the suite gets SIGTERM. Reaching the case is left to the suite.
    if (suitePid != 0) ::kill(suitePid, SIGTERM);
    suite.join();
    ASSERT_NE(casePid, 0) << "the case never started";
    EXPECT_EQ(caseGroup, casePid) << "the case runs in a process group of its own";
    // 143 is 128 + 15, the shell's status for a process ended by SIGTERM.
    EXPECT_EQ(testsupport::readText(work / "status.txt"), "143\n") << testsupport::readText(work / "out.txt");
    // kill with a negative pid and signal 0 succeeds while any process in that group remains.
    EXPECT_NE(::kill(-casePid, 0), 0) << "the case's process group outlived the suite";
}

TEST_F(Suite, ShardsTogetherRunEveryCaseOnce) {
    std::vector<std::string> all;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        const auto outcome = run("test " + quoted(cases) + " --timeout 2 --shard " + shard);
        // The verdict prefix is dropped, so only the paths are compared across the three shards.
        for (const std::string& line : verdicts(outcome.out)) all.push_back(line.substr(line.find(cases.string())));
    }
    std::sort(all.begin(), all.end());
    const std::string dir = cases.string();
    EXPECT_EQ(all, (std::vector<std::string>{dir + "/broken.json", dir + "/crashes.json", dir + "/hangs.json",
                                             dir + "/more/differs.json", dir + "/pass.json"}));
    // A zero or too-large K, a missing N, letters and trailing text are each refused with status
    // 2.
    for (const char* bad : {"0/2", "3/2", "1", "a/b", "1/2x"}) {
        const auto outcome = run("test " + quoted(cases) + " --shard " + bad);
        EXPECT_EQ(outcome.status, 2) << bad;
        EXPECT_NE(outcome.err.find("--shard: expected K/N with 1 <= K <= N"), std::string::npos) << outcome.err;
    }
}

TEST_F(Suite, AFolderWithoutCasesOrAPathThatIsNoneIsBadInput) {
    std::filesystem::create_directories(work / "empty");
    // An empty folder and a missing path both count as bad input, status 2.
    EXPECT_EQ(run("test " + quoted(work / "empty")).status, 2);
    const auto missing = run("test " + quoted(work / "nowhere"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("expected a scenario file or a folder of them, found neither"), std::string::npos);
}

// Cases that end, hang or linger in ways a case's own process cannot report, one folder each.
class SuiteCaseFaults : public testing::Test {
protected:
    std::filesystem::path work = testsupport::freshTestFolder("simhost_suite_faults_");
    // Fixtures given FIXTURE_CHILD_PIDS write one pid per line to this file.
    std::filesystem::path pids = work / "pids.txt";

    // Noted pids are killed before the folder is removed, so a failing test leaves nothing
    // running.
    void TearDown() override {
        // What a failing test left running is ended by pid, never by name.
        for (const pid_t pid : notedPids()) ::kill(pid, SIGKILL);
        std::filesystem::remove_all(work);
    }

    // A case NAME.json of `fixture` with empty expected draws beside it (or `expected`).
    std::filesystem::path makeCase(const std::string& name, const char* fixture, const std::string& expected = "") {
        const auto scenario = work / (name + ".json");
        std::ofstream(scenario) << R"({"duration": 1, "fps": 10, "plugin": ")"
                                << testsupport::fixtureModule(fixture).string() << "\"}";
        std::ofstream(work / (name + ".expected.jsonl")) << expected;
        return scenario;
    }
    // `environment` is passed to runSimhost as given, for example "FIXTURE_QUIT=_exit".
    testsupport::SimhostOutcome run(const std::string& arguments, const std::string& environment = "") const {
        return testsupport::runSimhost(work, arguments, environment);
    }
    // A pids file that has not been written reads as empty, which gives no pids.
    std::vector<pid_t> notedPids() const {
        std::vector<pid_t> noted;
        for (const std::string& line : linesOf(testsupport::readText(pids))) {
            if (!line.empty()) noted.push_back(static_cast<pid_t>(std::stol(line)));
        }
        return noted;
    }
    // Whether `pid` is gone (or a zombie about to be), waiting up to five seconds.
    static bool goneSoon(pid_t pid) {
        for (int i = 0; i < 500; ++i) {
            if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string field, name, state;
            if (stat >> field >> name >> state && state == "Z") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(SuiteCaseFaults, ACaseThatEndsTheProcessFromPluginCodeIsACrashAndLeavesNoTemporary) {
    // The expected file holds "kept\n" so the test can see that --update-expect did not overwrite
    // it.
    const auto scenario = makeCase("quits", "quitter", "kept\n");
    // Each of the three ways of ending the process must give the same CRASH verdict and leave the
    // files as they were.
    for (const char* how : {"_exit", "_Exit", "exit_group"}) {
        const auto outcome = run("test " + quoted(scenario) + " --update-expect", std::string("FIXTURE_QUIT=") + how);
        EXPECT_EQ(outcome.status, 3) << how << "\n" << outcome.out << outcome.err;
        EXPECT_EQ(verdicts(outcome.out), std::vector<std::string>{"CRASH    " + scenario.string()}) << outcome.out;
        EXPECT_NE(outcome.out.find("plugin Quitter ended the process during frame 3, in its drawable"),
                  std::string::npos)
            << outcome.out;
        EXPECT_EQ(testsupport::readText(work / "quits.expected.jsonl"), "kept\n") << "the expected draws stay";
        // No file containing ".tmp." may be left in the folder after the crash.
        for (const auto& entry : std::filesystem::directory_iterator(work)) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
        }
    }
    // With empty expected draws the case still crashes. JUnit records this as an error of type
    // CRASH, not as a failure.
    std::ofstream(work / "quits.expected.jsonl") << "";
    run("test " + quoted(scenario) + " --junit report.xml");
    EXPECT_NE(testsupport::readText(work / "report.xml").find("<error type=\"CRASH\""), std::string::npos)
        << testsupport::readText(work / "report.xml");
}

TEST_F(SuiteCaseFaults, ACaseThatLeavesItsProcessGroupStillEndsAtItsTimeout) {
    const auto scenario = makeCase("leaves", "group_leaver");
    // Even after the fixture leaves the case's process group, the one-second timeout still yields
    // TIMEOUT.
    const auto outcome = run("test " + quoted(scenario) + " --timeout 1");
    EXPECT_EQ(outcome.status, 3) << outcome.out << outcome.err;
    EXPECT_EQ(verdicts(outcome.out), std::vector<std::string>{"TIMEOUT  " + scenario.string()}) << outcome.out;
}

TEST_F(SuiteCaseFaults, NothingACaseStartedOutlivesItsEnd) {
    const auto scenario = makeCase("family", "escaping_family");
    // FIXTURE_HANG keeps the case running until the timeout, and FIXTURE_CHILD_PIDS names the file
    // for its four pids.
    const auto outcome =
        run("test " + quoted(scenario) + " --timeout 1", "FIXTURE_HANG=1 FIXTURE_CHILD_PIDS=" + quoted(pids));
    EXPECT_EQ(verdicts(outcome.out), std::vector<std::string>{"TIMEOUT  " + scenario.string()}) << outcome.out;
    const std::vector<pid_t> noted = notedPids();
    ASSERT_EQ(noted.size(), 4U) << "the case, the grandchild it sent into a session of its own, the helper that "
                                   "joined the suite's group and a plain helper";
    // Each of the four must be gone within 5 s of the suite's end.
    for (const pid_t pid : noted) EXPECT_TRUE(goneSoon(pid)) << pid << " outlived the suite";
}

TEST_F(SuiteCaseFaults, ASuiteKilledOutrightTakesItsRunningCaseAlong) {
    const auto scenario = makeCase("family", "escaping_family");
    // In a process group of its own, killed as a CI job's timeout kills one: SIGKILL, no handler runs.
    const std::string start = "cd " + quoted(work) + " && FIXTURE_HANG=1 FIXTURE_CHILD_PIDS=" + quoted(pids) +
                              " setsid " + quoted(SIMHOST_EXECUTABLE) + " test " + quoted(scenario) +
                              " --timeout 30 >out.txt 2>err.txt & echo $!";
    std::FILE* shell = ::popen(start.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    long suite = 0;
    ASSERT_EQ(std::fscanf(shell, "%ld", &suite), 1);
    ::pclose(shell);
    // This waits up to 10 s for all four pids to be noted before killing.
    for (int i = 0; i < 1000 && notedPids().size() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<pid_t> noted = notedPids();
    ::kill(-static_cast<pid_t>(suite), SIGKILL);
    ASSERT_EQ(noted.size(), 4U);
    // The case's own reaper outlives the suite long enough to end everything below it: the case,
    // the grandchild in a session of its own and the helpers, wherever they moved.
    for (const pid_t pid : noted) EXPECT_TRUE(goneSoon(pid)) << pid << " outlived the suite killed outright";
}

TEST_F(SuiteCaseFaults, AShardWithNothingToRunPasses) {
    // Two cases split three ways leave shard 3/3 with nothing. It passes with status 0 and a JUnit
    // report of zero tests.
    makeCase("one", "stamp");
    makeCase("two", "stamp");
    run("test . --update-expect");
    const auto outcome = run("test . --shard 3/3 --junit report.xml");
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("shard 3/3: none of the suite's 2 cases\n0 passed, 0 failed\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(testsupport::readText(work / "report.xml").find("<testsuite name=\"simhost\" tests=\"0\""),
              std::string::npos);
}

// An expected draws file, a scenario and a plugin module are each refused as the --junit path.
// That gives status 2, no case runs, and all three keep their bytes.
TEST_F(SuiteCaseFaults, AReportIsNeverWrittenOverTheSuitesInputsOrIntoAPipeNobodyReads) {
    const auto scenario = makeCase("one", "stamp");
    run("test . --update-expect");
    const std::string expected = testsupport::readText(work / "one.expected.jsonl");
    const std::string module = testsupport::readText(testsupport::fixtureModule("stamp"));
    for (const std::filesystem::path& input :
         {work / "one.expected.jsonl", scenario, testsupport::fixtureModule("stamp")}) {
        const auto outcome = run("test . --junit " + quoted(input));
        EXPECT_EQ(outcome.status, 2) << input << "\n" << outcome.out << outcome.err;
        EXPECT_EQ(verdicts(outcome.out), std::vector<std::string>{}) << "no case runs";
        EXPECT_NE(outcome.err.find("--junit"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(testsupport::readText(work / "one.expected.jsonl"), expected);
    EXPECT_EQ(testsupport::readText(testsupport::fixtureModule("stamp")), module);

    // A named pipe with no reader gives status 4, not a blocked run.
    ASSERT_EQ(::mkfifo((work / "pipe").c_str(), 0600), 0);
    const auto piped = run("test . --junit pipe");
    EXPECT_EQ(piped.status, 4) << piped.out << piped.err;
    EXPECT_NE(piped.err.find("pipe: cannot be written: a named pipe that nothing reads"), std::string::npos)
        << piped.err;
}

// A case whose scenario is refused still names its module: a report is not written over it either.
TEST_F(SuiteCaseFaults, AReportIsNeverWrittenOverTheModuleOfACaseThatCannotBeRead) {
    // The copy keeps the fixture itself untouched and places a module that the broken scenario
    // names by a relative path.
    std::filesystem::copy_file(testsupport::fixtureModule("stamp"), work / "module.so");
    const std::string module = testsupport::readText(work / "module.so");
    std::ofstream(work / "broken.json") << R"({"duration": 1, "plugin": "module.so", "gravity": 9.8})";
    std::ofstream(work / "broken.expected.jsonl") << "";
    // The scenario's unknown "gravity" key gets it refused. Its module is still protected from
    // being overwritten by --junit.
    const auto outcome = run("test . --junit module.so");
    EXPECT_EQ(outcome.status, 2) << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find("--junit"), std::string::npos) << outcome.err;
    EXPECT_EQ(testsupport::readText(work / "module.so"), module);
}

TEST_F(SuiteCaseFaults, ACaseIsCountedOnceHoweverItIsReachedAndWhatIsSkippedIsNamed) {
    std::filesystem::create_directories(work / "suite" / "sub");
    const auto scenario = [&](const std::filesystem::path& file) {
        std::ofstream(file) << R"({"duration": 1, "fps": 10, "plugin": ")"
                            << testsupport::fixtureModule("stamp").string() << "\"}";
    };
    scenario(work / "suite" / "sub" / "a.json");
    run("test suite/sub/a.json --update-expect");
    // "again" links back to sub, "sub/up" loops to the suite folder, and "shared" links to a
    // folder outside it. Only b.json is new through a link.
    std::filesystem::create_directory_symlink("sub", work / "suite" / "again");
    std::filesystem::create_directory_symlink("..", work / "suite" / "sub" / "up");
    std::filesystem::create_directories(work / "elsewhere");
    scenario(work / "elsewhere" / "b.json");
    run("test elsewhere/b.json --update-expect");
    std::filesystem::create_directory_symlink("../elsewhere", work / "suite" / "shared");

    // One folder given four ways still runs each case once, reported under the first spelling,
    // "suite".
    const auto outcome = run("test suite ./suite " + quoted(work / "suite") + " suite/../suite");
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_EQ(verdicts(outcome.out),
              (std::vector<std::string>{"PASS     suite/shared/b.json", "PASS     suite/sub/a.json"}))
        << outcome.out;
    EXPECT_NE(outcome.err.find("test: suite/again: skipped: a link to a folder searched already"), std::string::npos)
        << outcome.err;
}

TEST_F(SuiteCaseFaults, NoiseBeforeAFailureDoesNotHideWhyItFailed) {
    const auto scenario = makeCase("chatty", "chatty");
    run("test chatty.json --update-expect");
    std::string expected = testsupport::readText(work / "chatty.expected.jsonl");
    // The length 8 is that of "\"chatty\"", so only the quoted text changes.
    expected.replace(expected.find("\"chatty\""), 8, "\"chitty\"");
    std::ofstream(work / "chatty.expected.jsonl") << expected;
    const auto outcome = run("test chatty.json --junit report.xml");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_NE(outcome.out.find("FAIL     chatty.json"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("    exit status 3: the run finished but its draws differ from --expect"),
              std::string::npos)
        << outcome.out.substr(0, 2000);
    EXPECT_NE(outcome.out.find("1 draw differs in all"), std::string::npos) << outcome.out.substr(0, 2000);
    const std::string junit = testsupport::readText(work / "report.xml");
    // In XML the quotes become &quot;, and the reason for the difference survives the output
    // before it.
    EXPECT_NE(junit.find("differs in text: &quot;chitty&quot; expected, &quot;chatty&quot; drawn"), std::string::npos);
    // The report says how much of the case's output was omitted.
    EXPECT_NE(junit.find("bytes of output left out"), std::string::npos);
}

// What a CI system reads must parse whatever bytes a case's name or output held.
TEST(JunitReport, HostileTextStillMakesXmlAParserReads) {
    const auto work = testsupport::freshTestFolder("simhost_junit_");
    // The bytes are labelled by the text beside them, and XML's special characters and line breaks
    // are added after them.
    const std::string hostile = std::string("bad \xff byte, \xef\xbf\xbf, \xed\xa0\x80 surrogate, \x01 control, ") +
                                "<tag> & \"quote\"\nsecond line\r\tend";
    const std::vector<simhost::CaseOutcome> cases = {
        {hostile + ".json", simhost::Verdict::Failed, 0.5, hostile, hostile},
        {"plain.json", simhost::Verdict::Crashed, 0.1, "ended", std::string(3, '\xff')},
        {"ok.json", simhost::Verdict::Passed, 0.1, {}, {}},
    };
    // An empty optional means the report was written with no error.
    ASSERT_EQ(simhost::writeJunitReport(work / "report.xml", cases), std::nullopt);
    const std::string parse =
        "python3 -c \"import xml.etree.ElementTree as E; s = E.parse('report.xml').getroot().find('testsuite'); "
        "c = s.findall('testcase'); print(repr(c[0].get('name')), repr(c[0][0].get('message')), c[0][0].tag, "
        "c[1][0].tag, len(c))\" >parsed.txt 2>&1";
    ASSERT_EQ(std::system(("cd " + quoted(work) + " && " + parse).c_str()), 0)
        << testsupport::readText(work / "parsed.txt");
    const std::string parsed = testsupport::readText(work / "parsed.txt");
    EXPECT_NE(parsed.find("second line"), std::string::npos) << parsed;
    // repr shows \n, \r and \t escaped. A parser turns raw line breaks in an attribute into
    // spaces, so these must have been written as character references.
    EXPECT_NE(parsed.find("\\nsecond line\\r\\tend"), std::string::npos) << "newlines in attributes kept: " << parsed;
    // The first case holds a failure element and the second an error element, out of 3 cases.
    EXPECT_NE(parsed.find("failure error 3"), std::string::npos) << parsed;
    std::filesystem::remove_all(work);
}

}  // namespace
