// A file of the fuzzing process's own under /tmp, made once and rewritten for
// each input, for targets whose code under test reads a file by its path.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzzing {

// "/tmp/NAME.XXXXXX", made at the first call; the same path on every later one.
inline const std::string& scratchFile(const char* name) {
    static const std::string path = [name] {
        std::string made = std::string("/tmp/") + name + ".XXXXXX";
        const int fd = ::mkstemp(made.data());
        if (fd < 0) std::abort();
        ::close(fd);
        return made;
    }();
    return path;
}

}  // namespace fuzzing
