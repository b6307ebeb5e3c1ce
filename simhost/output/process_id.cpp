#include "output/process_id.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace simhost {

namespace {

long systemProcessId() {
#if defined(_WIN32)
    return static_cast<long>(::_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

void renewInChild() { processIdDetail::known = systemProcessId(); }

// Before main and before any plugin can fork: the handler is in place for every fork there is.
[[maybe_unused]] const bool watchingForks = [] {
    processIdDetail::known = systemProcessId();
#if !defined(_WIN32)
    ::pthread_atfork(nullptr, nullptr, renewInChild);
#endif
    return true;
}();

}  // namespace

long processIdDetail::known = 0;

// A fork before this file's own initialisation (a static constructor elsewhere) still counts.
long processIdDetail::learn() {
    renewInChild();
    return known;
}

}  // namespace simhost
