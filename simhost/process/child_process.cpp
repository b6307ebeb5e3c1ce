#include "process/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include <fmt/format.h>

namespace simhost {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t resultKept = 64 * 1024;
// How long a child killed with SIGKILL is given to go: a process in an uninterruptible wait (a
// dead network file system) can take that long, and the parent must not hang on it.
constexpr auto reapBound = std::chrono::seconds(5);

// Whether this process is the reaper of its descendants' orphans (collectOrphans).
bool& collectingOrphans() {
    static bool collecting = false;
    return collecting;
}

// The children this process started and has not reaped: the others that come here are orphans
// of theirs, to be ended.
std::vector<pid_t>& liveChildren() {
    static std::vector<pid_t> pids;
    return pids;
}

void forget(pid_t pid) {
    auto& pids = liveChildren();
    pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is there without waiting, handing each piece to `keep`; false once the pipe is closed.
template <typename Keep>
bool drain(int fd, const Keep& keep) {
    if (fd < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            keep(std::string_view(buffer, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Waits for `pid` to end and reaps it, at most `bound`; its raw status, or nothing.
std::optional<int> reap(pid_t pid, std::chrono::milliseconds bound) {
    const auto until = Clock::now() + bound;
    for (;;) {
        int raw = 0;
        const pid_t done = ::waitpid(pid, &raw, WNOHANG);
        if (done == pid) return raw;
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The children of process `pid` ("self": this one), from every one of its threads.
std::vector<pid_t> childrenOf(const std::string& pid) {
    std::vector<pid_t> children;
    DIR* tasks = ::opendir(fmt::format("/proc/{}/task", pid).c_str());
    if (tasks == nullptr) return children;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        const std::string file = fmt::format("/proc/{}/task/{}/children", pid, task->d_name);
        if (std::FILE* list = std::fopen(file.c_str(), "r")) {
            long pid = 0;
            while (std::fscanf(list, "%ld", &pid) == 1) children.push_back(static_cast<pid_t>(pid));
            std::fclose(list);
        }
    }
    ::closedir(tasks);
    return children;
}

std::vector<pid_t> childrenOfThisProcess() { return childrenOf("self"); }

// Every process below this one, children first.
std::vector<pid_t> descendantsOfThisProcess() {
    std::vector<pid_t> found = childrenOfThisProcess();
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const pid_t below : childrenOf(std::to_string(found[i]))) found.push_back(below);
    }
    return found;
}

// The reaper's: asked to end (by its parent, or by its parent's death), it ends everything below it.
// The signal is blocked but while the reaper waits, so that none is lost between a look and a wait.
volatile std::sig_atomic_t reaperAsked = 0;
void askReaper(int) { reaperAsked = 1; }

// Ends every process below this one, which, as their reaper, gets each orphan back: killed and
// reaped again until none is left, within a bound.
void endDescendants() {
    const auto until = Clock::now() + reapBound;
    for (;;) {
        const std::vector<pid_t> below = descendantsOfThisProcess();
        if (below.empty() || Clock::now() >= until) return;
        for (const pid_t pid : below) ::kill(pid, SIGKILL);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The reaper between a parent and its child's body: forks the body, waits for it, ends whatever it
// left, and ends as the body ended (its status, or its signal).
[[noreturn]] void reapFor(const std::function<int()>& body) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t term;
    sigset_t before;
    ::sigemptyset(&term);
    ::sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, &before);
    struct sigaction asked {};
    asked.sa_handler = askReaper;
    ::sigemptyset(&asked.sa_mask);
    ::sigaction(SIGTERM, &asked, nullptr);
    const pid_t reaper = ::getpid();
    const pid_t worker = ::fork();
    if (worker == 0) {
        ::signal(SIGTERM, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != reaper) ::_exit(1);
        ::_exit(body());
    }
    // Readable once the worker has ended; without it (a kernel before 5.3), looked at every few ms.
    const int workerEnded = worker > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, worker, 0)) : -1;
    sigset_t waiting = before;
    ::sigdelset(&waiting, SIGTERM);
    int raw = 0;
    bool ended = worker < 0;
    while (!ended) {
        if (reaperAsked) ::kill(worker, SIGKILL);
        const pid_t done = ::waitpid(worker, &raw, WNOHANG);
        if (done == worker) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR) break;
        pollfd watched{workerEnded, POLLIN, 0};
        const timespec shortly{0, 5'000'000};
        ::ppoll(&watched, workerEnded >= 0 ? 1 : 0, workerEnded >= 0 ? nullptr : &shortly, &waiting);
    }
    endDescendants();
    if (!ended || !WIFSIGNALED(raw)) ::_exit(ended && WIFEXITED(raw) ? WEXITSTATUS(raw) : 1);
    // Dies of the body's signal, leaving no core of its own (the body's is the one worth having).
    const int signal = WTERMSIG(raw);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signal, SIG_DFL);
    sigset_t unblock;
    ::sigemptyset(&unblock);
    ::sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Orphans of the children this process started, reparented to it as their reaper: ended and
// reaped. A child of this process in its own process group was started by other code (a pipe to
// a command), which is left to it.
void endOrphans() {
    if (!collectingOrphans()) return;  // no orphan comes to a process that is not their reaper
    const pid_t ownGroup = ::getpgrp();
    const auto& live = liveChildren();
    for (const pid_t pid : childrenOfThisProcess()) {
        if (std::find(live.begin(), live.end(), pid) != live.end()) continue;
        if (::getpgid(pid) == ownGroup) continue;
        ::kill(pid, SIGKILL);
        reap(pid, std::chrono::duration_cast<std::chrono::milliseconds>(reapBound));
    }
}

}  // namespace

void collectOrphans() {
    if (!collectingOrphans()) collectingOrphans() = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

std::unique_ptr<ChildProcess> ChildProcess::start(const ChildOptions& options, const Body& body) {
    std::unique_ptr<ChildProcess> made(new ChildProcess());
    made->ownGroup = options.ownGroup;
    made->ownReaper = options.ownReaper;
    int outputPipe[2] = {-1, -1};
    int resultPipe[2] = {-1, -1};
    const auto closeAll = [&] {
        for (const int fd : {outputPipe[0], outputPipe[1], resultPipe[0], resultPipe[1]})
            if (fd >= 0) ::close(fd);
    };
    if ((options.captureOutput && ::pipe2(outputPipe, O_CLOEXEC) != 0) ||
        (options.resultChannel && ::pipe2(resultPipe, O_CLOEXEC) != 0)) {
        const int error = errno;
        closeAll();
        errno = error;
        return nullptr;
    }
    // The child must be waitable, whatever this process inherited for SIGCHLD; and nothing
    // buffered here may be written twice.
    ::signal(SIGCHLD, SIG_DFL);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        closeAll();
        errno = error;
        return nullptr;
    }
    if (child == 0) {
        if (options.ownGroup) ::setpgid(0, 0);
        // A parent that is killed takes its child along; one already gone before this line ran
        // cannot be told apart except by asking. A reaper is asked to end instead, and ends what
        // is below it first.
        if (!options.outlivesParent) {
            ::prctl(PR_SET_PDEATHSIG, options.ownReaper ? SIGTERM : SIGKILL);
            if (::getppid() != parent) ::_exit(1);
        }
        if (options.captureOutput) {
            const int quiet = options.quietOutput ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
            ::dup2(quiet >= 0 ? quiet : outputPipe[1], STDOUT_FILENO);
            ::dup2(outputPipe[1], STDERR_FILENO);
        }
        const auto run = [&] {
            const int status = body(resultPipe[1]);
            if (options.exitNormally) std::exit(status);
            // Nothing of the parent's state may run again in this copy: no destructors, no return
            // into its loop; only what the body wrote is flushed.
            std::cout.flush();
            std::cerr.flush();
            std::fflush(nullptr);
            std::_Exit(status);
            return status;
        };
        if (options.ownReaper) reapFor(run);
        run();
    }
    // Also here, so that the group exists whichever of the two runs first.
    if (options.ownGroup) ::setpgid(child, child);
    made->child = child;
    made->begun = Clock::now();
    if (options.timeout) made->deadline = made->begun + *options.timeout;
    if (outputPipe[1] >= 0) ::close(outputPipe[1]);
    if (resultPipe[1] >= 0) ::close(resultPipe[1]);
    made->output = outputPipe[0];
    made->result = resultPipe[0];
    // Readable once the child has ended: a caller asleep in poll() wakes at its end, not at the
    // next look (a child's pipes close a moment before it can be waited for). Without it (a kernel
    // before 5.3) the child is looked at every few milliseconds.
    made->ending = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (made->output >= 0) setNonBlocking(made->output);
    if (made->result >= 0) setNonBlocking(made->result);
    liveChildren().push_back(child);
    return made;
}

ChildProcess::~ChildProcess() {
    if (!reaped && child > 0) finish(true);
    if (output >= 0) ::close(output);
    if (result >= 0) ::close(result);
    if (ending >= 0) ::close(ending);
}

void ChildProcess::watch(std::vector<pollfd>& into) const {
    if (output >= 0) into.push_back(pollfd{output, POLLIN, 0});
    if (result >= 0) into.push_back(pollfd{result, POLLIN, 0});
    if (ending >= 0 && !ended && !reaped) into.push_back(pollfd{ending, POLLIN, 0});
}

void ChildProcess::readPipes() {
    if (output >= 0 && !drain(output, [this](std::string_view piece) {
            outputSeen += piece.size();
            if (head.size() < childOutputKept) {
                const std::size_t taken = std::min(piece.size(), childOutputKept - head.size());
                head.append(piece.substr(0, taken));
                piece.remove_prefix(taken);
            }
            tail.append(piece);
            if (tail.size() > 2 * childOutputKept) tail.erase(0, tail.size() - childOutputKept);
        })) {
        ::close(output);
        output = -1;
    }
    if (result >= 0 && !drain(result, [this](std::string_view piece) {
            resultText.append(piece.substr(0, resultKept - std::min(resultKept, resultText.size())));
        })) {
        ::close(result);
        result = -1;
    }
}

bool ChildProcess::seenEnded(bool block) {
    if (ended || reaped) return true;
    // Seen without being reaped: the child's pid, which names its group, cannot be taken by
    // another process before the group is ended.
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0) {
            if (errno == EINTR) {
                if (block) continue;
                return false;
            }
            ended = true;  // not a child of this process any more: nothing left to wait for
            return true;
        }
        ended = info.si_pid == child;
        return ended;
    }
}

bool ChildProcess::pastDeadline() const { return deadline && Clock::now() >= *deadline; }

bool ChildProcess::poll(std::chrono::milliseconds wait) {
    readPipes();
    if (seenEnded(false)) {
        readPipes();
        return true;
    }
    if (pastDeadline()) return true;
    if (deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
        wait = std::clamp(left, std::chrono::milliseconds(0), wait);
    }
    std::vector<pollfd> waiting;
    watch(waiting);
    // A child with nothing to wait on is looked at again every few milliseconds.
    if (waiting.empty()) wait = std::min(wait, std::chrono::milliseconds(5));
    ::poll(waiting.data(), waiting.size(), static_cast<int>(wait.count()));
    readPipes();
    if (seenEnded(false)) {
        readPipes();
        return true;
    }
    return pastDeadline();
}

void ChildProcess::waitForEnd() { seenEnded(true); }

ChildEnd ChildProcess::finish(bool stopped) {
    ChildEnd end;
    const bool endedByItself = seenEnded(false);
    const bool timedOut = !endedByItself && pastDeadline();
    if (!reaped) {
        // A reaper still running is asked to end what is below it, and given the bound to do so.
        if (ownReaper && !endedByItself) {
            ::kill(child, SIGTERM);
            seenEnded(false) ||
                awaitProcessEnd(child, std::chrono::duration_cast<std::chrono::milliseconds>(reapBound));
        }
        // The group first, while its leader (not yet reaped) keeps its id from being reused; then
        // the child itself, which may have moved to another group.
        if (ownGroup) ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
        const auto raw = reap(child, std::chrono::duration_cast<std::chrono::milliseconds>(reapBound));
        reaped = true;
        forget(child);
        if (raw && WIFEXITED(*raw)) {
            end.kind = ChildEndKind::Exited;
            end.status = WEXITSTATUS(*raw);
        } else {
            end.kind = ChildEndKind::Signaled;
            end.status = raw && WIFSIGNALED(*raw) ? WTERMSIG(*raw) : SIGKILL;
        }
        // What it started in its group died with it; what escaped the group and came back here as
        // an orphan is ended too.
        endOrphans();
    }
    readPipes();
    if (timedOut) end.kind = ChildEndKind::TimedOut;
    if (stopped && !endedByItself) end.kind = ChildEndKind::Stopped;
    if (tail.size() > childOutputKept) tail.erase(0, tail.size() - childOutputKept);
    end.output = head;
    if (const std::size_t leftOut = outputSeen - head.size() - tail.size(); leftOut > 0) {
        end.output += fmt::format("\n[... {} bytes of output left out ...]\n", leftOut);
    }
    end.output += tail;
    end.result = resultText;
    return end;
}

bool awaitProcessEnd(pid_t pid, std::chrono::milliseconds bound) {
    // A pidfd is readable once the process has ended, whoever its parent is; one that cannot be
    // opened for lack of the process means it is gone (a kernel without pidfds is asked by signal 0).
    const int ending = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (ending < 0 && errno == ESRCH) return true;
    const auto until = Clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (ending >= 0) {
            pollfd watched{ending, POLLIN, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(0, left.count())));
            if (ready < 0 && errno == EINTR) continue;
            ::close(ending);
            return ready > 0;
        }
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        if (left.count() <= 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

ChildEnd runChild(const ChildOptions& options, const ChildProcess::Body& body) {
    const auto child = ChildProcess::start(options, body);
    if (!child) {
        ChildEnd failed;
        failed.status = -1;
        failed.output = fmt::format("cannot start a child process: {}", std::strerror(errno));
        return failed;
    }
    while (!child->poll(std::chrono::milliseconds(50))) {
    }
    return child->finish();
}

}  // namespace simhost
