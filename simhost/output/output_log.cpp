#include "output/output_log.h"

#include <cerrno>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <fmt/format.h>

namespace simhost {

OutputLog::~OutputLog() { close(); }

void OutputLog::fail(const char* what, int error) {
    if (!failed) failed = fmt::format("{}: {}: {}", file->string(), what, std::strerror(error));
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
    const int fd = ::open(file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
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
    if (std::fclose(stream) != 0) fail("cannot be closed", errno);
    stream = nullptr;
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
