// simhost against careless and hostile input, as a user meets it: what each
// command does with files that would crash, hang or fool it, with outputs
// that cannot be written or would land on each other, and with modules that
// fork, end the process or draw bytes no reader accepts.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "output/exit_status.h"
#include "support/padwatch_host.h"
#include "support/simhost_process.h"
#include "support/simhost_test.h"

namespace {

using Outcome = testsupport::SimhostOutcome;
using testsupport::quoted;

// Counts newline bytes, so a last line without a newline is not counted; a count of 1U below means
// exactly one terminated line.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class Hostile : public testsupport::SimhostTest {
protected:
    Hostile() : SimhostTest("simhost_hostile_") {}
};

// Balanced brackets of the given depth: nested(3) is "[[[]]]". The tests use 100000, far past the
// 256-level limit the host reports.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(Hostile, DeepOrEndlessInputIsRefusedWithOneLine) {
    // The deep array comes before duration, so the parser meets it before any key the scenario
    // needs.
    const auto deep = file("deep.json", R"({"junk": )" + nested(100000) + R"(, "duration": 1})");
    const auto deepScript = file("script.json", nested(100000));
    ASSERT_EQ(::mkfifo((work / "fifo").c_str(), 0600), 0);  // nobody will ever write to it
    // Each pair is an argument string and the exact text stderr must end with. The cases are: too
    // deep for run and for play's script, the endless /dev/zero stopped at 64 MiB, and a FIFO the
    // host reads as empty input.
    const std::pair<std::string, std::string> cases[] = {
        {"run " + quoted(deep), "deep.json: expected JSON nested at most 256 levels deep, found deeper nesting\n"},
        {"run /dev/zero", "/dev/zero: expected at most 64 MiB of input, found more; not read\n"},
        {"run fifo",
         "fifo:1:1: expected valid JSON: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal\n"},
        {"play --script " + quoted(deepScript),
         "script.json: expected JSON nested at most 256 levels deep, found deeper nesting\n"},
    };
    for (const auto& [arguments, message] : cases) {
        // The env prefix removes the display variables so the play case cannot open a window. Each
        // case must fail with status 2 and a single stderr line.
        const Outcome outcome = run(arguments, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_EQ(lineCount(outcome.err), 1U) << outcome.err.substr(0, 300);
        EXPECT_TRUE(outcome.err.ends_with(message)) << outcome.err.substr(0, 300);
    }
}

TEST_F(Hostile, EchoedInputIsCutAndItsEscapesShownEscaped) {
    // A console command of terminal escape bytes followed by ten million x characters. It checks
    // that the echoed command is both escaped and shortened.
    const std::string command = "\x1b]0;pwned\x07\x1b[2J" + std::string(10'000'000, 'x');
    const auto bad = file(
        "bad.json",
        nlohmann::json{{"duration", 0.1}, {"events", {{{"t", 0}, {"type", "console"}, {"command", command}}}}}.dump());
    const Outcome outcome = run("run " + quoted(bad));
    // An unknown console command is an error line, not a failure, so the run still exits 0.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << "no raw escape reaches the terminal";
    EXPECT_EQ(lineCount(outcome.err), 1U);
    // Under 600 bytes shows that the ten-million-byte command was cut; the quoted command ends
    // with a count of the cut bytes.
    EXPECT_LT(outcome.err.size(), 600U);
    EXPECT_NE(outcome.err.find("unknown command or variable '\\x1b]0;pwned\\x07\\x1b[2Jxxx"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("bytes cut)'"), std::string::npos) << outcome.err;
}

// /dev/full refuses every write with ENOSPC. Each log option must therefore end the run with
// status 4, the error, and a line naming the frame where the run stopped.
TEST_F(Hostile, AnOutputThatCannotBeWrittenFailsTheRunWithItsReason) {
    for (const char* option : {"--draw-log", "--console-log"}) {
        const Outcome outcome = run("run " + scenario("pickup_countdown.json") + " " + option + " /dev/full");
        EXPECT_EQ(outcome.status, 4) << option;
        EXPECT_TRUE(
            outcome.err.starts_with("/dev/full: cannot be written: No space left on device\nrun stopped at frame"))
            << outcome.err;
        EXPECT_EQ(lineCount(outcome.err), 2U) << "the failure, once, and where the run stopped\n" << outcome.err;
    }
    // info is started through the shell so that its standard output itself is /dev/full, with
    // stderr captured to err.txt in the work folder.
    const std::string summaryToFullDisk =
        "cd " + quoted(work) + " && " + quoted(SIMHOST_EXECUTABLE) + " info >/dev/full 2>" + quoted(work / "err.txt");
    const int raw = std::system(summaryToFullDisk.c_str());
    // A process killed by a signal maps to -1 here, so only a normal exit with status 4 passes.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 4);
    EXPECT_EQ(testsupport::readText(work / "err.txt"), "standard output: cannot be written: No space left on device\n");
}

TEST_F(Hostile, AFileSizeLimitIsAnOutputErrorAndTheLogEndsOnAWholeLine) {
    file("long.json", R"({"duration": 5, "fps": 60})");
    // 4 blocks of 512 bytes: the draw log of 301 frames reaches it part-way through a line.
    const Outcome limited = run("run long.json --draw-log draws.jsonl --plugin " + fixture("stamp"), "ulimit -f 4 &&");
    // The shell's file-size limit stops the log, and the run must report it as an output failure
    // naming the file.
    EXPECT_EQ(limited.status, simhost::exitOutputFailed) << limited.err;
    EXPECT_NE(limited.err.find("draws.jsonl: cannot be written: File too large"), std::string::npos) << limited.err;
    const std::string log = testsupport::readText(work / "draws.jsonl");
    ASSERT_FALSE(log.empty());
    // The log is not empty, ends on a newline and stays within the 2048-byte limit, so no half
    // line was left behind.
    EXPECT_EQ(log.back(), '\n');
    EXPECT_LE(log.size(), 2048U);
}

// Every output that would land on another output or on an input is refused with status 2 and one
// line. The three files made beforehand are checked unchanged after each case.
TEST_F(Hostile, OutputsThatAreOneFileOrAnInputAreRefusedBeforeAnythingIsWritten) {
    const auto draws = file("draws.jsonl", "kept\n");
    const auto config = file("my.cfg", "scale 3\n");
    const auto own = file("own.json", R"({"duration": 1})");
    std::filesystem::create_directories(work / "frames");
    std::filesystem::copy_file(testsupport::padwatchModule(), work / "libmine.so");
    // In order, the cases are: two spellings of one path, the draw log onto the scenario, the
    // console log onto the config, the config onto the scenario, the draw log onto the loaded
    // module, the console log onto the first frame image, the contact sheet onto the draw log, and
    // the draw log onto the summary file.
    const std::string cases[] = {
        "--draw-log draws.jsonl --console-log ./draws.jsonl",
        "--draw-log own.json",
        "--console-log my.cfg --config my.cfg",
        "--config own.json",
        "--plugin libmine.so --draw-log libmine.so",
        "--frames frames --console-log frames/frame_000000.png",
        "--frames frames --contact-sheet draws.jsonl --draw-log draws.jsonl",
        "--draw-log out.txt",  // where this test sends the summary
    };
    for (const std::string& outputs : cases) {
        const Outcome outcome = run("run own.json " + outputs);
        EXPECT_EQ(outcome.status, 2) << outputs;
        EXPECT_EQ(lineCount(outcome.err), 1U) << outcome.err;
        EXPECT_EQ(testsupport::readText(draws), "kept\n") << outputs;
        EXPECT_EQ(testsupport::readText(config), "scale 3\n") << outputs;
        EXPECT_EQ(testsupport::readText(own), R"({"duration": 1})") << outputs;
    }
}

TEST_F(Hostile, ARunThatFailsBeforeItsFirstFrameLeavesEveryOutputAsItWas) {
    const auto draws = file("draws.jsonl", "earlier run\n");
    const auto console = file("console.log", "earlier run\n");
    file("blocked", "a file where the frames folder would go");
    // Each case fails before frame 0, either through a refused module (status 1) or through an
    // output path that cannot be made (status 4). blocked is a file, so nothing can go under it,
    // and missing does not exist.
    const std::pair<std::string, int> cases[] = {
        {"--draw-log draws.jsonl --console-log console.log --plugin " + fixture("wrong_api"), 1},
        {"--draw-log draws.jsonl --console-log console.log --frames blocked/frames", 4},
        {"--draw-log draws.jsonl --console-log console.log --frames f --contact-sheet blocked/sheet.png", 4},
        {"--draw-log draws.jsonl --console-log missing/console.log", 4},
        {"--draw-log missing/draws.jsonl --console-log console.log", 4},
    };
    for (const auto& [arguments, status] : cases) {
        const Outcome outcome = run("run " + scenario("pickup_countdown.json") + " " + arguments);
        EXPECT_EQ(outcome.status, status) << arguments << "\n" << outcome.err;
        // The earlier contents survive every case, and no frame image is written into f.
        EXPECT_EQ(testsupport::readText(draws), "earlier run\n") << arguments;
        EXPECT_EQ(testsupport::readText(console), "earlier run\n") << arguments;
        EXPECT_FALSE(std::filesystem::exists(work / "f" / "frame_000000.png")) << arguments;
    }
}

TEST_F(Hostile, NumericOptionsOutsideTheirRangeAreBadArguments) {
    const auto own = file("own.json", R"({"duration": 1})");
    // Each of these must be rejected with status 2 before anything runs: timeouts that are huge,
    // not a number or too small; --every values that are negative, zero or fractional; a negative
    // --after; and empty paths.
    const std::string cases[] = {
        "check --timeout 1e300 " + quoted(testsupport::padwatchModule()),
        "check --timeout nan " + quoted(testsupport::padwatchModule()),
        "check --timeout 1e-9 " + quoted(testsupport::padwatchModule()),
        "run own.json --frames f --every -1",
        "run own.json --frames f --every 0",
        "run own.json --frames f --every 2.5",
        "play --screenshot s.png --after -5",
        "run own.json --draw-log ''",
        "run own.json --plugin ''",
    };
    for (const std::string& arguments : cases) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments << "\n" << outcome.err;
        // The frames folder f is never created, so the option checks come before any output is set
        // up.
        EXPECT_FALSE(std::filesystem::exists(work / "f")) << arguments;
    }
}

TEST_F(Hostile, ArgumentErrorsAreOneLineWithTheInputCutAndEscaped) {
    // The shell builds one argument from an escape sequence, a newline and 100000 '9' characters,
    // made by turning zero bytes into 9.
    const Outcome outcome =
        run("run own.json --every \"$(printf '\\033[31mX\\n')$(head -c 100000 /dev/zero | tr '\\0' 9)\"");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(lineCount(outcome.err), 1U) << outcome.err.substr(0, 300);
    EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos);
    // The single line stays under 400 bytes and holds no raw escape byte.
    EXPECT_LT(outcome.err.size(), 400U);
}

TEST_F(Hostile, PlayWithoutADisplayStopsAtOnce) {
    const Outcome outcome = run("play", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    // With no display variable set, play stops with exitNoDisplay and this exact one-line hint.
    EXPECT_EQ(outcome.status, simhost::exitNoDisplay);
    EXPECT_EQ(outcome.err, "no display: set DISPLAY or run under xvfb-run\n");
}

TEST_F(Hostile, ABareModuleNameIsAFileHereNotASystemLibrary) {
    // libz is on every machine that builds this; a search of the library path would find it.
    const Outcome missing = run("run " + scenario("event_order.json") + " --plugin libz.so.1");
    EXPECT_EQ(missing.status, 1);
    // The bare name is looked up in the work folder, and the error shows that full path.
    EXPECT_NE(missing.err.find((work / "libz.so.1").string() + ": module refused: cannot open module"),
              std::string::npos)
        << missing.err;

    const Outcome checked = run("check --only record-fields libz.so.1");
    EXPECT_EQ(checked.status, 1);
    // check prints its failure on stdout, again with the work-folder path.
    EXPECT_NE(checked.out.find((work / "libz.so.1").string() + ": cannot open shared object file"), std::string::npos)
        << checked.out;

    // A copy of the padwatch module under a bare name in the work folder loads and is reported by
    // its full path.
    std::filesystem::copy_file(testsupport::padwatchModule(), work / "libmine.so");
    const Outcome mine = run("run " + scenario("event_order.json") + " --plugin libmine.so");
    EXPECT_EQ(mine.status, 0) << mine.err;
    EXPECT_NE(mine.out.find("module " + (work / "libmine.so").string() + ": Padwatch"), std::string::npos) << mine.out;
}

TEST_F(Hostile, APluginThatEndsTheProcessNeverPassesForASuccess) {
    const auto draws = work / "draws.jsonl";
    // exit_onload calls exit() in onLoad; the run must end with status 5 and a message naming the
    // plugin and where it exited.
    const Outcome load = run("run " + scenario("event_order.json") + " --plugin " + fixture("exit_onload"));
    EXPECT_EQ(load.status, 5);
    EXPECT_EQ(load.err, "simhost: plugin Fixture ended the process: exit() called in its onLoad; exit status 5\n");

    // exit_static exits in its static constructors, before any plugin name is known, so the
    // message names the module path.
    const Outcome opened = run("info --plugin " + fixture("exit_static"));
    EXPECT_EQ(opened.status, 5);
    EXPECT_EQ(opened.err, "simhost: module " + testsupport::fixtureModule("exit_static").string() +
                              " ended the process: exit() called in its static constructors; exit status 5\n");
}

TEST_F(Hostile, APluginThreadThatUsesTheSdkAsTheRunEndsNeverCrashesIt) {
    // A detached thread of a pinned module asks for a variable every millisecond through the
    // host's exit: each run ends as a success, whichever moment of the exit the thread meets.
    file("short.json", R"({"duration": 0.05, "fps": 60})");
    // Fifty runs let the thread meet many different moments of the host's exit; any nonzero status
    // stops the loop.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const Outcome outcome = run("run short.json --plugin " + fixture("lingering_thread"), "FIXTURE_READ_FOREVER=1");
        ASSERT_EQ(outcome.status, 0) << "run " << attempt << ": " << outcome.err;
    }
}

TEST_F(Hostile, APluginThatClosesTheStandardStreamsGetsNoHostLineIntoAFile) {
    file("short.json", R"({"duration": 0.1, "fps": 30})");
    file("short.expected.jsonl", "");
    // Requires each line of a log to be JSON whose text is "drawn", and returns the line count.
    // short.json runs frames 0 to 3 at 30 fps, so 4 lines are expected.
    const auto onlyDraws = [](const std::filesystem::path& log) {
        std::ifstream in(log);
        std::size_t draws = 0;
        for (std::string line; std::getline(in, line); ++draws) {
            EXPECT_EQ(nlohmann::json::parse(line, nullptr, false).value("text", ""), "drawn") << log << ": " << line;
        }
        return draws;
    };
    // The empty string adds no environment; the second pass sets FIXTURE_CLOSE_BOTH=1 for the
    // fixture.
    for (const char* closed : {"", "FIXTURE_CLOSE_BOTH=1"}) {
        const Outcome outcome =
            run("run short.json --draw-log draws.jsonl --plugin " + fixture("closes_streams"), closed);
        EXPECT_EQ(outcome.status, 0) << closed << outcome.err;
        EXPECT_EQ(onlyDraws(work / "draws.jsonl"), 4U) << closed;
        // test . with --update-expect rewrites short.expected.jsonl, which must also hold only the
        // fixture's draws.
        const Outcome suite = run("test . --update-expect --plugin " + fixture("closes_streams"), closed);
        EXPECT_EQ(suite.status, 0) << closed << suite.out << suite.err;
        EXPECT_EQ(onlyDraws(work / "short.expected.jsonl"), 4U) << closed;
    }
    // Without a draw log, stderr carries the host's notice that plugin code closed standard
    // output.
    const Outcome said = run("run short.json --plugin " + fixture("closes_streams"));
    EXPECT_NE(said.err.find("simhost: standard output was closed by plugin code"), std::string::npos) << said.err;
}

// The processes whose command line names `word`: what is left of a run in a folder of its own.
std::size_t processesNaming(const std::string& word) {
    // Only numeric entries under /proc are processes. Each cmdline holds the arguments separated
    // by NUL bytes and is read whole, so a match may fall in any argument. A process that is gone
    // before its file is read yields empty text and is not counted.
    std::size_t found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        const std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (text.find(word) != std::string::npos) ++found;
    }
    return found;
}

// Ctrl-C at the terminal, as a shell's job gets it: SIGINT to the whole process group of simhost.
TEST_F(Hostile, CtrlCEndsTheRunAsThePersonsEvenWhenAPluginLeftTheTerminal) {
    file("long.json", R"({"duration": 100, "fps": 60})");
    for (const bool leaves : {false, true}) {
        const pid_t run = ::fork();
        ASSERT_GE(run, 0);
        // In the child: a new process group, the optional session-leaving switch, outputs in the
        // work folder, then exec. Status 127 marks a failed exec.
        if (run == 0) {
            ::setpgid(0, 0);
            if (leaves) ::setenv("FIXTURE_SETSID", "1", 1);
            ::freopen((work / "err.txt").c_str(), "w", stderr);
            ::freopen((work / "out.txt").c_str(), "w", stdout);
            const std::string scenarioFile = (work / "long.json").string();
            const std::string plugin = testsupport::fixtureModule("session_leaver").string();
            ::execl(SIMHOST_EXECUTABLE, SIMHOST_EXECUTABLE, "run", scenarioFile.c_str(), "--plugin", plugin.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(run, run);
        // Well into its frames: each takes a few milliseconds.
        for (int waited = 0; waited < 500 && testsupport::readText(work / "out.txt").empty(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The loop above waits up to 5 s (500 × 10 ms) for out.txt to get any content, then 200 ms
        // more pass before SIGINT goes to the whole group through the negative pid.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(-run, SIGINT);
        int raw = 0;
        int waited = 0;
        // Polls for up to 10 s. The post-increment leaves waited at 1001 only when every poll
        // found the process still running; a reaped process ends the loop with waited at most
        // 1000.
        while (::waitpid(run, &raw, WNOHANG) == 0 && waited++ < 1000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (waited > 1000) {
            ::kill(-run, SIGKILL);
            ::waitpid(run, &raw, 0);
            ADD_FAILURE() << "the run went on after Ctrl-C (the plugin left the terminal: " << leaves << ")";
        }
        // The run must die of SIGINT itself, print its interrupted line and no crash report, and
        // leave no process whose command line names the work folder.
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT) << raw;
        const std::string err = testsupport::readText(work / "err.txt");
        EXPECT_NE(err.find("simhost: interrupted during frame "), std::string::npos) << err;
        EXPECT_NE(err.find(" (SIGINT); exit status 130\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("crashed"), std::string::npos) << err;
        EXPECT_EQ(processesNaming(work.string()), 0U) << "a part of the run lives on";
    }
}

TEST_F(Hostile, TextThatIsNotJsonSafeStillMakesJsonLinesAndSafeErrors) {
    const auto own = file("own.json", R"({"duration": 0.05})");
    // own.json lasts 0.05 s, which gives frames 0 to 3 at 1/60 s. Each draw of odd_text must still
    // be one parseable JSON line with null coordinates.
    const Outcome outcome = run("run own.json --plugin " + fixture("odd_text") + " --draw-log draws.jsonl");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::istringstream lines(testsupport::readText(work / "draws.jsonl"));
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const auto entry = nlohmann::json::parse(line);
        EXPECT_EQ(entry["text"], "\x1b[31mred\nline\xef\xbf\xbd\xef\xbf\xbd");
        EXPECT_TRUE(entry["x"].is_null() && entry["y"].is_null()) << line;
    }
    EXPECT_EQ(count, 4U);
    EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos);
    // stderr shows the exception's message with the escape and the byte 0xff written out as \x
    // text.
    EXPECT_NE(outcome.err.find("drawable threw at frame 0 (t 0.000): odd \\x1b[2J\\xff bytes"), std::string::npos)
        << outcome.err;

    // check fails frames-without-game for odd_text: the JSON report marks it failed, and the text
    // report escapes the reason.
    const Outcome check = run("check --json --only frames-without-game " + fixture("odd_text"));
    EXPECT_EQ(check.status, 1);
    const auto report = nlohmann::json::parse(check.out);
    EXPECT_EQ(report["results"][0]["status"], "failed");
    const Outcome text = run("check --only frames-without-game " + fixture("odd_text"));
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << "the reason is escaped on a terminal too";
    EXPECT_NE(text.out.find("odd \\x1b[2J"), std::string::npos) << text.out;
}

// Waits a little for a process to be gone: the checker reaps what it ends, but not at once.
bool gone(long pid) {
    // kill with signal 0 only tests whether the pid exists. A zombie still exists, so true comes
    // only once the process is reaped. The loop gives up after 200 × 10 ms, about 2 s.
    for (int i = 0; i < 200; ++i) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<long> pidsIn(const std::filesystem::path& file) {
    std::vector<long> pids;
    std::istringstream lines(testsupport::readText(file));
    // Reads whitespace-separated integers and stops at the first token that is not one.
    for (long pid = 0; lines >> pid;) pids.push_back(pid);
    return pids;
}

TEST_F(Hostile, CheckEndsWhatAModuleStartsAndKeepsItsOutputOffTheReport) {
    const auto children = work / "children.txt";
    const std::string environment = "FIXTURE_CHILD_PIDS=" + quoted(children);
    // FIXTURE_CHILD_PIDS makes the fixture start a helper and record its pid; with --json, stdout
    // must hold the report alone.
    const Outcome outcome = run("check --json --only load-with-game " + fixture("forking_onload"), environment);
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    const auto report = nlohmann::json::parse(outcome.out);  // one document, and nothing else on stdout
    EXPECT_EQ(report["results"][0]["status"], "passed") << report.dump();
    const std::vector<long> pids = pidsIn(children);
    ASSERT_EQ(pids.size(), 1U);
    EXPECT_TRUE(gone(pids[0])) << "the helper the module started outlived its check";

    // In-process (no fork without FIXTURE_CHILD_PIDS), the module prints straight to this process's stdout.
    const Outcome inProcess = run("check --json --in-process --only load-with-game " + fixture("forking_onload"));
    EXPECT_EQ(inProcess.status, 0) << inProcess.err;
    // stdout must still parse as one JSON document, while the module's own line appears on stderr.
    EXPECT_NO_THROW(nlohmann::json::parse(inProcess.out)) << inProcess.out;
    EXPECT_NE(inProcess.err.find("fixture onLoad: started a helper"), std::string::npos);
}

// Helpers that leave the check's process group for the checker's, or a session of their own, end
// with the check that loaded them.
TEST_F(Hostile, CheckEndsTheHelpersThatLeftItsGroup) {
    const auto children = work / "children.txt";
    const Outcome outcome =
        run("check --only load-with-game " + fixture("escaping_family"), "FIXTURE_CHILD_PIDS=" + quoted(children));
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    const std::vector<long> pids = pidsIn(children);
    // The fixture records four helpers in children.txt, and each must be gone after the check.
    ASSERT_EQ(pids.size(), 4U) << testsupport::readText(children);
    for (const long pid : pids) EXPECT_TRUE(gone(pid)) << pid << " outlived its check";
    // Any helper still alive is killed so that it does not outlive the test.
    for (const long pid : pids) ::kill(static_cast<pid_t>(pid), SIGKILL);  // by pid, should one be left
}

TEST_F(Hostile, AForkedCopyNeverRunsTheHostAgain) {
    const auto children = work / "children.txt";
    const std::string environment = "FIXTURE_CHILD_PIDS=" + quoted(children);
    // load-unload-cycles here gives 100 pids in children.txt, one child a cycle; a copy that went
    // on cycling would add more.
    const Outcome cycles = run("check --only load-unload-cycles --timeout 20 " + fixture("fork_returns"), environment);
    EXPECT_EQ(cycles.status, 0) << cycles.out << cycles.err;
    std::vector<long> pids = pidsIn(children);
    EXPECT_EQ(pids.size(), 100U) << "one child a cycle: no copy went on cycling";
    for (const long pid : pids) EXPECT_TRUE(gone(pid)) << pid;

    std::filesystem::remove(children);
    const Outcome played =
        run("run " + scenario("event_order.json") + " --plugin " + fixture("fork_returns"), environment);
    EXPECT_EQ(played.status, 0) << played.err;
    // One run of event_order.json forks once, and "frames at" appears once, so the forked copy
    // printed no summary of its own.
    EXPECT_EQ(pidsIn(children).size(), 1U);
    std::size_t summaries = 0;
    for (std::size_t at = played.out.find("frames at"); at != std::string::npos;
         at = played.out.find("frames at", at + 1)) {
        ++summaries;
    }
    EXPECT_EQ(summaries, 1U) << played.out;
}

// The parameter is the way the quitter fixture ends its process, passed to it in FIXTURE_QUIT.
class PluginEndsTheProcess : public Hostile, public testing::WithParamInterface<const char*> {};

TEST_P(PluginEndsTheProcess, IsNeverASuccessAndIsNamedWithItsFrame) {
    const std::string quit = fixture("quitter");
    const std::string environment = std::string("FIXTURE_QUIT=") + GetParam();
    // Whatever status the plugin ended with, the supervised host reports frame 3 and the drawable,
    // and exits 5.
    const std::string line =
        "simhost: plugin Quitter ended the process during frame 3, in its drawable (exit status 0); exit status 5\n";
    // The second set adds outputs, an expectation update and --strict; none of them may turn the
    // exit into a success or change the line.
    for (const std::string extra : {"", " --draw-log d.jsonl --expect e.jsonl --update-expect --strict"}) {
        const Outcome outcome = run("run " + scenario("event_order.json") + " --plugin " + quit + extra, environment);
        EXPECT_EQ(outcome.status, 5) << extra << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with(line)) << outcome.err;
    }
    const Outcome alone =
        run("run " + scenario("event_order.json") + " --plugin " + quit + " --no-supervise", environment);
    EXPECT_EQ(alone.status, 0) << "in one process nothing can see such an exit: the reason to supervise";
}

INSTANTIATE_TEST_SUITE_P(Ways, PluginEndsTheProcess, testing::Values("_exit", "_Exit", "exit_group"),
                         [](const auto& info) { return std::string(info.param + (info.param[0] == '_' ? 1 : 0)); });

TEST_F(Hostile, ASessionStartedWithChildSignalsIgnoredKeepsItsStatus) {
    // Ignored SIGCHLD is inherited across exec; the supervising parent must still learn the status.
    const std::string command = "cd " + quoted(work) + " && timeout 60 sh -c \"trap '' CHLD; exec " +
                                quoted(SIMHOST_EXECUTABLE) + " run " + scenario("event_order.json") + " --plugin " +
                                fixture("careless") + " --strict\" >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    // The careless fixture with --strict on this scenario fails with 3. That status must reach the
    // shell even though sh set SIGCHLD to ignored before exec; timeout bounds the run at 60 s.
    EXPECT_EQ(WEXITSTATUS(raw), 3) << testsupport::readText(work / "err.txt");
}

TEST_F(Hostile, AnEnormousDurationIsPrintedShort) {
    // A huge duration times a tiny rate gives a product of about 1, so the run is short, and both
    // numbers must print in exponent form in the summary line.
    const auto huge = file("huge.json", R"({"duration": 1e300, "fps": 1e-300})");
    const Outcome outcome = run("run " + quoted(huge));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(" frames at 1e-300 fps, 1e+300 s of game time\n"), std::string::npos) << outcome.out;
}

TEST_F(Hostile, ACommandCannotForgeALineInTheConsoleLog) {
    const auto forging = file("forging.json", R"({"duration": 0.1, "events": [{"t": 0, "type": "console",
        "command": "plugin load bad\nerror: forged line.so"}]})");
    run("run " + quoted(forging) + " --console-log console.txt");
    const std::string log = testsupport::readText(work / "console.txt");
    // The newline inside the command must not start a new log line; it is written out as the two
    // characters \n.
    EXPECT_EQ(log.find("\nerror: forged"), std::string::npos) << log;
    EXPECT_NE(log.find("bad\\nerror: forged line.so"), std::string::npos) << log;
}

}  // namespace
