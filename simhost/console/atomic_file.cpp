#include "console/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace simhost {

namespace {

bool failing(const AtomicWriteFault& fault, AtomicWriteStep step) { return fault && fault(step); }

std::string describe(const char* what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, const std::string& contents,
                                               const AtomicWriteFault& fault) {
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const std::filesystem::path temporary = path.string() + ".tmp";

    const int fd = failing(fault, AtomicWriteStep::Open)
                       ? (errno = EACCES, -1)
                       : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return describe("cannot create", temporary, errno);

    auto abandon = [&](const char* what, int error) {
        ::close(fd);
        std::filesystem::remove(temporary, ignored);
        return describe(what, temporary, error);
    };

    std::size_t written = 0;
    while (written < contents.size()) {
        if (failing(fault, AtomicWriteStep::Write)) return abandon("cannot write", ENOSPC);
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write", errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (failing(fault, AtomicWriteStep::Sync)) return abandon("cannot flush", EIO);
    if (::fsync(fd) != 0) return abandon("cannot flush", errno);
    ::close(fd);

    const bool renameFails = failing(fault, AtomicWriteStep::Rename) ? (errno = EIO, true)
                                                                     : ::rename(temporary.c_str(), path.c_str()) != 0;
    if (renameFails) {
        const int error = errno;
        std::filesystem::remove(temporary, ignored);
        return describe("cannot replace", path, error);
    }
    return std::nullopt;
}

}  // namespace simhost
