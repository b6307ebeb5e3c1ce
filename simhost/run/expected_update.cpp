/*
 * Replaces an expected draw log only after a run succeeded: begin() clears temporaries left by
 * earlier runs and makes a new one beside the resolved target, the run writes to temporary(), and
 * commit() syncs that file and renames it over the target. The temporary's path stays set until
 * the rename succeeds, so the destructor removes any temporary that never took the file's place.
 */
#include "run/expected_update.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ostream.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "input/echo.h"
#include "output/atomic_file.h"
#include "output/exit_status.h"

namespace simhost {

// The target is resolved once here, so the rename replaces the file a symbolic link leads to and
// leaves the link itself in place.
ExpectedUpdate::ExpectedUpdate(std::filesystem::path file) : expected(std::move(file)), target(followLinks(expected)) {}

ExpectedUpdate::~ExpectedUpdate() {
    if (temporaryPath.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(temporaryPath, ignored);
}

std::optional<std::string> ExpectedUpdate::refusal() const {
    if (const auto refused = replacementRefusal(target)) {
        return fmt::format("--update-expect: {}", *refused);
    }
    return std::nullopt;
}

std::optional<std::string> ExpectedUpdate::begin() {
    removeStaleTemporaries(target);
    TemporaryFile made = createTemporaryBeside(target);
    if (made.file == nullptr) {
        return fmt::format("{}: cannot be written: no temporary file can be made beside it: {}", expected.string(),
                           std::strerror(errno));
    }
    // Only the path is kept: the handle is closed at once, and the draws reach the file through
    // temporary().
    std::fclose(made.file);
    temporaryPath = made.path;
    return std::nullopt;
}

std::optional<std::string> ExpectedUpdate::commit() {
#if !defined(_WIN32)
    // On the disk before it takes the file's place, as the config is: a crash just after the rename
    // must not leave an empty expected file.
    const int fd = ::open(temporaryPath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // errno is read before close(), which may overwrite it.
    const int syncError = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) return fmt::format("{}: cannot be replaced: {}", expected.string(), std::strerror(syncError));
#endif
    std::error_code error;
    std::filesystem::rename(temporaryPath, target, error);
    if (error) return fmt::format("{}: cannot be replaced: {}", expected.string(), error.message());
    // Cleared so the destructor does not remove the file that now stands at the target.
    temporaryPath.clear();
    return std::nullopt;
}

int replaceExpected(ExpectedUpdate& update, const std::filesystem::path& expected, bool succeeded, int status,
                    std::ostream& out, std::ostream& err) {
    // Nothing is committed here, so the destructor removes the temporary.
    if (!succeeded) {
        fmt::print(err, "--update-expect: {} left as it was: the run did not succeed\n",
                   terminalLine(expected.string()));
        return status;
    }
    if (const auto error = update.commit()) {
        fmt::print(err, "{}\n", terminalLine(*error));
        return exitOutputFailed;
    }
    fmt::print(out, "expected draws written: {}\n", terminalLine(expected.string()));
    return status;
}

}  // namespace simhost
