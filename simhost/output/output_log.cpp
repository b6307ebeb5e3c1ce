#include "output/output_log.h"

#include <cerrno>
#include <cstring>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fmt/format.h>

namespace simhost {

OutputLog::~OutputLog() { close(); }

namespace {

#if !defined(_WIN32)
// A file the system stopped taking part-way through a line (a full disk, a file-size limit) is cut
// back to its last whole line, and what the stream still buffers is dropped, not written after it.
void endOnWholeLine(std::FILE* stream) {
    __fpurge(stream);
    const int fd = ::fileno(stream);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
    off_t end = status.st_size;
    char block[4096];
    while (end > 0) {
        const off_t start = end > static_cast<off_t>(sizeof block) ? end - static_cast<off_t>(sizeof block) : 0;
        const ssize_t got = ::pread(fd, block, static_cast<std::size_t>(end - start), start);
        if (got <= 0) return;
        for (ssize_t i = got; i-- > 0;) {
            if (block[i] == '\n') {
                [[maybe_unused]] const int cut = ::ftruncate(fd, start + i + 1);
                return;
            }
        }
        end = start;
    }
    [[maybe_unused]] const int cut = ::ftruncate(fd, 0);
}
#endif

}  // namespace

void OutputLog::fail(const char* what, int error) {
    if (failed) return;
    failed = fmt::format("{}: {}: {}", file->string(), what, std::strerror(error));
#if !defined(_WIN32)
    if (stream != nullptr) endOnWholeLine(stream);
#endif
}

void OutputLog::write(std::string_view text) {
    if (!file || failed) return;
    if (stream == nullptr) {
        pending.append(text);
    } else if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
        fail("cannot be written", errno);
    }
}

bool OutputLog::prepare() {
    if (!file || failed) return !failed;
    std::error_code error;
    created = !std::filesystem::exists(*file, error);
    // Appending opens without emptying; begin() empties once every output is known to open.
#if defined(_WIN32)
    stream = std::fopen(file->string().c_str(), "ab");
#else
    // Without waiting: a named pipe that nobody reads yet would hold the open until someone does,
    // with nothing said. One that somebody reads is written as any file.
    // A regular file is opened for reading too, so that a write cut short can be cut back to its
    // last whole line; one that may only be written is written all the same.
    struct stat existing {};
    const bool regular = ::stat(file->c_str(), &existing) != 0 || S_ISREG(existing.st_mode);
    constexpr int flags = O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC;
    int fd = regular ? ::open(file->c_str(), O_RDWR | flags, 0666) : -1;
    if (fd < 0) fd = ::open(file->c_str(), O_WRONLY | flags, 0666);
    if (fd < 0) {
        if (errno == ENXIO) {
            if (!failed) failed = fmt::format("{}: cannot be written: a named pipe that nothing reads", file->string());
            return false;
        }
        fail("cannot be written", errno);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    stream = ::fdopen(fd, "ab");
    if (stream == nullptr) ::close(fd);
#endif
    if (stream == nullptr) {
        fail("cannot be written", errno);
        return false;
    }
    return true;
}

bool OutputLog::begin() {
    if (stream == nullptr) return !failed;
    std::error_code error;
    if (std::filesystem::is_regular_file(*file, error)) std::filesystem::resize_file(*file, 0, error);
    if (error) fail("cannot be emptied", error.value());
    std::string before;
    before.swap(pending);
    write(before);
    return !failed;
}

void OutputLog::abandon() {
    if (stream != nullptr) std::fclose(stream);
    stream = nullptr;
    std::error_code ignored;
    if (created) std::filesystem::remove(*file, ignored);
    created = false;
    pending.clear();
}

std::optional<std::string> OutputLog::unreportedFailure() {
    if (!failed || reported) return std::nullopt;
    reported = true;
    return failed;
}

bool OutputLog::flush() {
    if (stream != nullptr && !failed && std::fflush(stream) != 0) fail("cannot be written", errno);
    return !failed;
}

bool OutputLog::close() {
    if (stream == nullptr) return !failed;
    flush();
    // The stream is gone whatever fclose says: nothing may be cut back through it after.
    std::FILE* closing = std::exchange(stream, nullptr);
    if (std::fclose(closing) != 0) fail("cannot be closed", errno);
    return !failed;
}

std::optional<std::string> unwritableReason(const std::filesystem::path& file) {
    OutputLog probe(file);
    const bool writable = probe.prepare();
    probe.abandon();
    if (writable) return std::nullopt;
    return probe.failure().value_or(file.string() + ": cannot be written");
}

}  // namespace simhost
