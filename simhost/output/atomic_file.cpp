/*
 * Replaces a file's contents so that a reader finds either the old file or the whole new one. The
 * data is written to a temporary beside the target, pushed to disk, closed, then renamed over the
 * target. writeFileAtomically drives these steps after following links to the real file, refusing
 * a target that is not a regular file or is read-only, and clearing temporaries whose process no
 * longer runs. Each failure returns one line of text and removes the temporary; success returns
 * nothing. An optional fault hook can make a step fail with a fixed error code.
 */
#include "output/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "output/process_id.h"

namespace simhost {

namespace {

// An empty hook never fails a step; a set one is asked once per step and fails it by returning
// true.
bool failing(const AtomicWriteFault& fault, AtomicWriteStep step) { return fault && fault(step); }

std::string describe(const char* what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Pushes the file's data to the disk, not only to the system's cache, so a crash after the rename finds it.
bool flushToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
#if defined(_WIN32)
    return ::_commit(::_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

// "TARGET.tmp.PID.": what every temporary of this process beside `target` starts with.
std::string temporaryPrefix(const std::filesystem::path& target, long pid) {
    return target.filename().string() + ".tmp." + std::to_string(pid) + ".";
}

#if !defined(_WIN32)
// The mode a newly created file gets here: read and write for all, less the umask. Read from
// /proc rather than by setting the umask and back, which another thread could see half done.
mode_t newFileMode() {
    // Kept when /proc cannot be opened or has no Umask line.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) mask = static_cast<mode_t>(value);
        }
        std::fclose(status);
    }
    // With the default mask: 0666 & ~022 = 0644, read and write for the owner, read for the rest.
    return 0666 & ~mask;
}
#endif

}  // namespace

TemporaryFile createTemporaryBeside(const std::filesystem::path& target) {
    TemporaryFile made;
    // The process id in the name lets removeStaleTemporaries match a leftover temporary to the
    // process that made it.
    const std::string prefix = (target.parent_path() / temporaryPrefix(target, processId())).string();
#if defined(_WIN32)
    static unsigned counter = 0;
    // _O_EXCL makes creation fail on a name that already exists rather than open it; the growing
    // counter and a random number give each attempt a new name, up to 100 attempts.
    for (int attempt = 0; attempt < 100 && made.file == nullptr; ++attempt) {
        made.path = prefix + std::to_string(++counter) + "." + std::to_string(std::rand());
        const int fd =
            ::_wopen(made.path.wstring().c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            made.file = ::_fdopen(fd, "wb");
            if (made.file == nullptr) {
                ::_close(fd);
                ::_wremove(made.path.wstring().c_str());
                break;
            }
        }
        // Only a name already taken is worth another try; any other error ends the loop with
        // made.file null and errno saying why.
        if (fd < 0 && errno != EEXIST) break;
    }
#else
    // mkstemp replaces the six X's with a unique suffix and creates the file, so names end in a
    // dot and exactly six characters.
    std::string name = prefix + "XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return made;  // errno says why
    // It takes the place of the target: it gets the target's permissions, or a new file's.
    struct stat existing {};
    // Only permission bits are copied from an existing target; when stat fails, as for a target
    // not yet created, the mode is what a new file would get.
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        // close and unlink may change errno, and the caller reports errno as the reason, so it is
        // put back.
        errno = error;
        return made;
    }
    made.path = name;
    made.file = ::fdopen(fd, "wb");
    if (made.file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        errno = error;
    }
#endif
    return made;
}

void removeStaleTemporaries(const std::filesystem::path& target) {
#if !defined(_WIN32)
    // Matches temporaries of this target made by any process, not only this one.
    const std::string name = target.filename().string() + ".tmp.";
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code error;
    // An error while listing ends the scan quietly; leftovers simply stay until a later write.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string candidate = entry->path().filename().string();
        if (!candidate.starts_with(name)) continue;
        char* rest = nullptr;
        const long pid = std::strtol(candidate.c_str() + name.size(), &rest, 10);
        // rest must point at the dot after a positive number, and the name must end exactly seven
        // characters later. For "f.tmp.4711.a1B2c3": pid 4711, the dot at index 10, size 17 = 10 +
        // 7.
        if (pid <= 0 || rest == nullptr || *rest != '.' ||
            candidate.size() != static_cast<std::size_t>(rest - candidate.c_str()) + 7U)
            continue;
        // A process of that number that still runs may be writing it (or may have taken a dead one's number).
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove(entry->path(), ignored);
    }
#else
    (void)target;  // Windows temporaries are not matched to processes here
#endif
}

namespace {}  // namespace

std::optional<std::string> replacementRefusal(const std::filesystem::path& target) {
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    // A target that does not exist yet is created by the rename. Any other type, including a
    // status that could not be read, is refused below.
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (status.type() != std::filesystem::file_type::regular) {
        return target.string() + " is not a regular file; not replaced";
    }
    const auto writeBits = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                           std::filesystem::perms::others_write;
    bool writable = (status.permissions() & writeBits) != std::filesystem::perms::none;
#if !defined(_WIN32)
    // A write bit in the mode is not enough: access also asks whether this process may write the
    // file.
    writable = writable && ::access(target.c_str(), W_OK) == 0;
#endif
    if (!writable) return target.string() + " is read-only; not replaced";
    return std::nullopt;
}

std::filesystem::path followLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    std::error_code error;
    // At most 40 links are followed, so a loop of links ends; an error stops at the last path
    // reached.
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(current, error); ++hop) {
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) break;
        // A relative link is resolved from the link's own folder: a/b pointing to c/d leads to
        // a/c/d.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, const std::string& contents,
                                               const AtomicWriteFault& fault) {
    // Following links first makes the rename replace the file they point to, not the link, and
    // puts the temporary beside that file.
    const std::filesystem::path target = followLinks(path);
    if (const auto refused = replacementRefusal(target)) return refused;
    removeStaleTemporaries(target);
    std::error_code ignored;
    // A failure here is not reported itself; it surfaces as the temporary's creation failing.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);

    // Each injected fault returns the same text a real failure would, with a fixed error code in
    // place of errno.
    if (failing(fault, AtomicWriteStep::Open)) return describe("cannot create a temporary file beside", target, EACCES);
    TemporaryFile temporary = createTemporaryBeside(target);
    if (temporary.file == nullptr) return describe("cannot create a temporary file beside", target, errno);

    // Only for failures while the file is still open; the close failure below removes the file
    // itself, since a FILE may not be closed twice.
    auto abandon = [&](const char* what, int error) {
        std::fclose(temporary.file);
        std::filesystem::remove(temporary.path, ignored);
        return describe(what, temporary.path, error);
    };
    if (failing(fault, AtomicWriteStep::Write)) return abandon("cannot write", ENOSPC);
    if (std::fwrite(contents.data(), 1, contents.size(), temporary.file) != contents.size()) {
        return abandon("cannot write", errno);
    }
    if (failing(fault, AtomicWriteStep::Sync)) return abandon("cannot flush", EIO);
    if (!flushToDisk(temporary.file)) return abandon("cannot flush", errno);
    // fclose can report a write error still held in its buffer, so it counts as a failure.
    if (std::fclose(temporary.file) != 0) {
        const int error = errno;
        std::filesystem::remove(temporary.path, ignored);
        return describe("cannot close", temporary.path, error);
    }

    std::error_code renamed;
    if (failing(fault, AtomicWriteStep::Rename)) {
        renamed = std::make_error_code(std::errc::io_error);
    } else {
        std::filesystem::rename(temporary.path, target, renamed);  // replaces the old file in one step
    }
    // On failure the target keeps its old contents and only the temporary is removed.
    if (renamed) {
        std::filesystem::remove(temporary.path, ignored);
        return "cannot replace " + target.string() + ": " + renamed.message();
    }
    return std::nullopt;
}

}  // namespace simhost
