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

long cached = 0;

void renewInChild() { cached = systemProcessId(); }

// Before main and before any plugin can fork: the handler is in place for every fork there is.
[[maybe_unused]] const bool watchingForks = [] {
    cached = systemProcessId();
#if !defined(_WIN32)
    ::pthread_atfork(nullptr, nullptr, renewInChild);
#endif
    return true;
}();

}  // namespace

long processId() {
    // A fork before this file's own initialisation (a static constructor elsewhere) still counts.
    if (cached == 0) renewInChild();
    return cached;
}

}  // namespace simhost
