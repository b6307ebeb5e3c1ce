#include "output/standard_streams.h"

#if defined(_WIN32)

namespace simhost {

// The Windows C runtime hands out descriptors of its own; a closed one is left as it is.
void keepStandardStreams() {}
void openStandardStreams() {}

}  // namespace simhost

#else

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace simhost {

namespace {

void reopenClosed(bool say) {
    static const char* const names[] = {"standard input", "standard output", "standard error"};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the one just found closed: those below it are open.
        const int reopened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (reopened >= 0 && reopened != fd) {
            ::dup2(reopened, fd);
            ::close(reopened);
        }
        if (fd == STDOUT_FILENO) {
            std::clearerr(stdout);
            std::cout.clear();
        } else if (fd == STDERR_FILENO) {
            std::clearerr(stderr);
            std::cerr.clear();
        }
        if (say) {
            std::fprintf(stderr, "simhost: %s was closed by plugin code; what simhost writes there goes to /dev/null\n",
                         names[fd]);
        }
    }
}

}  // namespace

void keepStandardStreams() { reopenClosed(true); }
void openStandardStreams() { reopenClosed(false); }

}  // namespace simhost

#endif
