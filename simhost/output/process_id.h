// This process's id, as the host tells itself from a copy a plugin forked and
// names its temporary files. Read on every call into a plugin, so it is a
// value kept in memory, not a system call: renewed in the child of every
// fork() (pthread_atfork), which is how a plugin's fork and the host's own
// child processes are made. A copy made by a raw clone system call, which runs
// no fork handlers, keeps its parent's id. Async-signal-safe.
#pragma once

namespace simhost {

namespace processIdDetail {
extern long known;  // 0 until this file's own initialisation has run
long learn();
}  // namespace processIdDetail

inline long processId() { return processIdDetail::known != 0 ? processIdDetail::known : processIdDetail::learn(); }

}  // namespace simhost
