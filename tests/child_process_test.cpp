// The one way the host forks: how a child's end is told, what is kept of its
// output, and that nothing it started outlives it: not a child that left its
// group, not a grandchild that left for a session of its own, not a child
// whose parent was killed outright.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "crash/plugin_call.h"
#include "process/child_process.h"
#include "process/shared_memory.h"

namespace {

using simhost::ChildEnd;
using simhost::ChildEndKind;
using simhost::ChildOptions;
using simhost::runChild;
using namespace std::chrono_literals;

ChildOptions withTimeout(std::chrono::milliseconds timeout) {
    ChildOptions options;
    options.resultChannel = true;
    options.timeout = timeout;
    return options;
}

void say(int fd, const std::string& text) {
    [[maybe_unused]] const auto written = ::write(fd, text.data(), text.size());
}

// Whether `pid` has ended (reaped here if it came here as an orphan), waiting up to five seconds.
bool endsSoon(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidField, name, state;
        if (stat >> pidField >> name >> state && state == "Z") return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

pid_t pidIn(const std::string& text) { return static_cast<pid_t>(std::stol(text)); }

class ChildProcess : public testing::Test {
protected:
    // What escapes a child's group comes back to this process, as it does to a suite.
    void SetUp() override { simhost::collectOrphans(); }
};

TEST_F(ChildProcess, AnExitASignalAndAHangAreToldApart) {
    const ChildEnd exited = runChild(withTimeout(10s), [](int channel) {
        std::printf("said on stdout\n");
        std::fprintf(stderr, "said on stderr\n");
        say(channel, "the result");
        return 7;
    });
    EXPECT_EQ(exited.kind, ChildEndKind::Exited);
    EXPECT_EQ(exited.status, 7);
    EXPECT_EQ(exited.result, "the result");
    EXPECT_NE(exited.output.find("said on stdout\n"), std::string::npos) << exited.output;
    EXPECT_NE(exited.output.find("said on stderr\n"), std::string::npos) << exited.output;

    const ChildEnd signaled = runChild(withTimeout(10s), [](int) {
        std::raise(SIGUSR1);
        return 0;
    });
    EXPECT_EQ(signaled.kind, ChildEndKind::Signaled);
    EXPECT_EQ(signaled.status, SIGUSR1);

    const ChildEnd hung = runChild(withTimeout(200ms), [](int) {
        for (;;) ::pause();
        return 0;
    });
    EXPECT_EQ(hung.kind, ChildEndKind::TimedOut);
}

TEST_F(ChildProcess, AChildThatLeavesItsGroupIsStillEndedAtItsDeadline) {
    const ChildEnd end = runChild(withTimeout(1000ms), [](int channel) {
        ::setpgid(0, ::getpgid(::getppid()));
        say(channel, std::to_string(::getpid()));
        for (;;) ::pause();
        return 0;
    });
    EXPECT_EQ(end.kind, ChildEndKind::TimedOut);
    ASSERT_FALSE(end.result.empty());
    EXPECT_TRUE(endsSoon(pidIn(end.result)));
}

TEST_F(ChildProcess, AGrandchildInASessionOfItsOwnEndsWithTheChild) {
    const ChildEnd end = runChild(withTimeout(10s), [](int channel) {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::setsid();
            for (int i = 0; i < 600; ++i) ::usleep(100 * 1000);
            ::_exit(0);
        }
        say(channel, std::to_string(grandchild));
        return 0;  // the child ends at once; its grandchild runs on, outside its group
    });
    EXPECT_EQ(end.kind, ChildEndKind::Exited);
    ASSERT_FALSE(end.result.empty());
    EXPECT_TRUE(endsSoon(pidIn(end.result))) << "the grandchild outlived its case";
}

TEST_F(ChildProcess, AChildWhoseParentIsKilledOutrightDiesToo) {
    // The middle process starts a child of its own, notes its pid, and is killed by SIGKILL: no
    // handler of its runs, and nothing but the kernel can end what it started.
    const std::string noted = testing::TempDir() + "inner_pid_" + std::to_string(::getpid());
    std::remove(noted.c_str());
    const auto middle = simhost::ChildProcess::start(withTimeout(10s), [&](int) {
        ChildOptions inner;
        inner.captureOutput = false;
        const auto child = simhost::ChildProcess::start(inner, [](int) {
            for (;;) ::pause();
            return 0;
        });
        std::ofstream(noted) << child->pid() << "\n";
        ::raise(SIGKILL);
        return 0;
    });
    ASSERT_TRUE(middle);
    while (!middle->poll(50ms)) {
    }
    pid_t inner = 0;
    ASSERT_TRUE(std::ifstream(noted) >> inner);
    // Looked at before finish(), which would end an orphan that came here anyway.
    EXPECT_TRUE(endsSoon(inner));
    EXPECT_EQ(middle->finish().kind, ChildEndKind::Signaled);
    std::remove(noted.c_str());
}

TEST_F(ChildProcess, FloodedOutputKeepsItsStartAndItsEnd) {
    const ChildEnd end = runChild(withTimeout(30s), [](int) {
        std::printf("the start\n");
        const std::string noise(999, 'x');
        for (int i = 0; i < 1000; ++i) std::printf("%s\n", noise.c_str());
        std::printf("the end\n");
        return 3;
    });
    EXPECT_EQ(end.status, 3);
    EXPECT_EQ(end.output.rfind("the start\n", 0), 0U);
    EXPECT_NE(end.output.find("bytes of output left out ...]"), std::string::npos);
    EXPECT_TRUE(end.output.ends_with("the end\n")) << end.output.substr(end.output.size() - 40);
    EXPECT_LE(end.output.size(), 2 * simhost::childOutputKept + 100);
}

TEST_F(ChildProcess, AMirroredSessionTellsTheParentWhetherItFinishedAndWhatItWasCalling) {
    const auto quitMirror = simhost::SharedMemory<simhost::SessionMirror>::make();
    ASSERT_TRUE(quitMirror);
    const simhost::SessionMirror& quitting = **quitMirror;
    EXPECT_EQ(quitting.frame, -1) << "a new mirror is between frames";
    const ChildEnd quit = runChild(withTimeout(10s), [&](int) {
        return simhost::runMirrored(**quitMirror, [] {
            const simhost::PluginCall running("plugin Quitter", "drawable");
            ::_exit(0);
            return 0;
        });
    });
    EXPECT_EQ(quit.kind, ChildEndKind::Exited);
    EXPECT_EQ(quit.status, 0);
    EXPECT_FALSE(quitting.finished) << "an _exit(0) is not a finished session";
    EXPECT_TRUE(quitting.call.active);
    EXPECT_STREQ(quitting.call.who, "plugin Quitter");
    EXPECT_STREQ(quitting.call.what, "drawable");

    const auto doneMirror = simhost::SharedMemory<simhost::SessionMirror>::make();
    ASSERT_TRUE(doneMirror);
    runChild(withTimeout(10s), [&](int) { return simhost::runMirrored(**doneMirror, [] { return 0; }); });
    EXPECT_TRUE((*doneMirror)->finished);
    EXPECT_FALSE((*doneMirror)->call.active);
}

}  // namespace
