/*
 * Replaces a file by writing path plus '.tmp', flushing it to the disk and renaming it over the
 * target, so the target holds the old contents or the new, never a part. Before each step the
 * optional fault hook may fail it with a fixed error (EACCES, ENOSPC, EIO, io_error). Once the
 * temporary is created, any failure removes it and returns the description.
 */
#include "console/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace simhost {

namespace {

// An empty hook fails no step.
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

}  // namespace

std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, const std::string& contents,
                                               const AtomicWriteFault& fault) {
    std::error_code ignored;
    // Errors are ignored here: a folder that cannot be made shows up as the fopen failure below.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    // For settings.cfg the staging file is settings.cfg.tmp, truncated if it already exists.
    const std::filesystem::path temporary = path.string() + ".tmp";

    if (failing(fault, AtomicWriteStep::Open)) return describe("cannot create", temporary, EACCES);
    std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
    if (file == nullptr) return describe("cannot create", temporary, errno);

    auto abandon = [&](const char* what, int error) {
        std::fclose(file);
        std::filesystem::remove(temporary, ignored);
        return describe(what, temporary, error);
    };
    if (failing(fault, AtomicWriteStep::Write)) return abandon("cannot write", ENOSPC);
    if (std::fwrite(contents.data(), 1, contents.size(), file) != contents.size()) {
        return abandon("cannot write", errno);
    }
    if (failing(fault, AtomicWriteStep::Sync)) return abandon("cannot flush", EIO);
    if (!flushToDisk(file)) return abandon("cannot flush", errno);
    std::fclose(file);

    std::error_code renamed;
    if (failing(fault, AtomicWriteStep::Rename)) {
        renamed = std::make_error_code(std::errc::io_error);
    } else {
        std::filesystem::rename(temporary, path, renamed);  // replaces the old file in one step
    }
    if (renamed) {
        // The file is closed by now, so only the leftover temporary needs removing; the target is
        // untouched.
        std::filesystem::remove(temporary, ignored);
        return "cannot replace " + path.string() + ": " + renamed.message();
    }
    return std::nullopt;
}

}  // namespace simhost
