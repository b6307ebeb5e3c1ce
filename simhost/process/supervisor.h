// A session (`run`, `play`) played in a child process under a small parent
// that only waits for it. Some ends of a process cannot be caught inside it:
// a plugin calling _exit(), std::_Exit() or the exit_group system call ends
// the process with whatever status it likes, before any handler of the host
// runs. The parent sees that the child ended without saying it finished and
// names the plugin call and the frame it ended in, with status 5; a child that
// died of a signal makes the parent die of the same signal (after the child's
// own crash line); every other status passes through.
#pragma once

#include <functional>
#include <string>

namespace simhost {

// Runs `session` in a supervised child and returns its status as the parent sees it. Where
// processes cannot be forked (Windows), runs it here.
int superviseSession(const std::function<int()>& session);

struct SessionMirror;
// "simhost: plugin X ended the process during frame N, in its drawable (exit status S); exit
// status 5": the line for a session that ended with `status` without finishing.
std::string endedLine(const SessionMirror& mirror, int status);

}  // namespace simhost
