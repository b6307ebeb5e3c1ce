// The one way the host forks: a function run in a child process of this one.
// Every child dies with the process that forked it (a parent killed outright,
// as a CI job's timeout does, takes it along); it may lead a process group of
// its own, which is ended whole, with the child itself, however the child
// ended or wherever it moved; its standard output and error may be drained
// into a bounded record that keeps their start and their end; it may write a
// result into a channel of its own. The parent waits only until a deadline and
// says how the child ended.
//
// Linux only: where processes cannot be forked (Windows) the callers run the
// function in their own process.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace simhost {

struct ChildOptions {
    bool ownGroup = true;       // the child leads a process group of its own, ended with it
    bool captureOutput = true;  // standard output and error into the parent's record
    bool quietOutput = false;   // with captureOutput: standard output to /dev/null, error kept
    bool resultChannel = false;
    // The child ends through exit() (static destructors, atexit handlers, a leak checker) rather
    // than _exit(): for a child that carries on as the whole process would have.
    bool exitNormally = false;
    // The child finishes its work when this process is gone instead of being killed with it: it
    // must end by itself once what it reads from this process ends (a video encoder at the end of
    // its frames). Not for children that run plugin code.
    bool outlivesParent = false;
    // The child is a reaper of its own between this process and the body: every process the body
    // starts, however it leaves the group or the session, stays below it, and the reaper ends them
    // all when the body ends, when this process ends it, and when this process dies outright
    // (SIGKILL included: the reaper lives on long enough to end them).
    bool ownReaper = false;
    std::optional<std::chrono::milliseconds> timeout;
};

// How a child ended, as the parent saw it.
enum class ChildEndKind {
    Exited,    // it exited by itself with `status`
    Signaled,  // a signal (`status`) ended it
    TimedOut,  // it still ran at its deadline and was ended
    Stopped,   // the parent ended it (a stop signal)
};

struct ChildEnd {
    ChildEndKind kind = ChildEndKind::Exited;
    int status = 0;      // the exit status, or the signal that ended it
    std::string output;  // its output: the start and the end, the middle left out past the bound
    std::string result;  // what it wrote into its result channel, bounded
};

class ChildProcess {
public:
    // Runs in the child; the descriptor of its result channel (-1 without one); returns its exit status.
    using Body = std::function<int(int resultChannel)>;

    // Forks and starts `body` in the child. Null (errno says why) when no child could be made.
    static std::unique_ptr<ChildProcess> start(const ChildOptions& options, const Body& body);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();  // a child still running is ended and reaped

    // Drains what the child wrote and sees whether it ended, waiting at most `wait`. True once the
    // child has ended or its deadline has passed: finish() then returns at once.
    bool poll(std::chrono::milliseconds wait);
    // Blocks until the child has ended (a supervising parent with nothing to drain and no deadline).
    void waitForEnd();
    // Ends the child (its group, and the child itself wherever it moved), reaps it and what it
    // started in its group, with bounded waits, and says how it ended. `stopped`: the parent asks it to end now.
    ChildEnd finish(bool stopped = false);

    // Adds the descriptors to wait on for this child's output, so that a caller running several
    // children can sleep until any of them has something to say.
    void watch(std::vector<pollfd>& into) const;

    pid_t pid() const { return child; }
    std::chrono::steady_clock::time_point started() const { return begun; }

private:
    ChildProcess() = default;
    void readPipes();
    bool seenEnded(bool block);
    bool pastDeadline() const;

    pid_t child = -1;
    bool reaped = false;
    bool ended = false;  // seen ended, not yet reaped
    int output = -1;
    int result = -1;
    int ending = -1;  // a pidfd of the child: readable once it has ended
    std::chrono::steady_clock::time_point begun;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool ownGroup = true;
    bool ownReaper = false;
    std::string head;
    std::string tail;
    std::size_t outputSeen = 0;
    std::string resultText;
};

// start, poll until the child ends or its deadline, finish. An end of kind Exited with status -1
// and the reason in `output` when no child could be made.
ChildEnd runChild(const ChildOptions& options, const ChildProcess::Body& body);

// Makes this process the reaper of its descendants' orphans, so that what escapes a child's group
// comes back here to be ended (ChildProcess::finish ends them). Once per process.
void collectOrphans();

// Waits, at most `bound`, for the process `pid` (a child of this one or not) to end. True once it has.
bool awaitProcessEnd(pid_t pid, std::chrono::milliseconds bound);

// The bound on a child's recorded output: this much of its start and of its end.
inline constexpr std::size_t childOutputKept = 32 * 1024;

}  // namespace simhost
