#include "input/bounded_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fmt/format.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "input/input_error.h"

namespace simhost {

namespace {

// Opened without waiting: a named pipe that no one writes to reads as empty instead of holding the
// host forever; once open, reads block as usual, so a pipe with a writer is read to its end.
std::FILE* openForReading(const std::filesystem::path& file) {
#if defined(_WIN32)
    return std::fopen(file.string().c_str(), "rb");
#else
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) ::close(fd);
    return stream;
#endif
}

}  // namespace

std::string readBoundedFile(const std::filesystem::path& file, std::size_t limit) {
    const auto tooLarge = [&] {
        return InputError(
            fmt::format("{}: expected at most {} MiB of input, found more; not read", file.string(), limit >> 20));
    };
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        throw InputError(fmt::format("{}: expected a file, found a directory", file.string()));
    }
    // A regular file says its size up front; devices and pipes are read until the limit shows.
    if (std::filesystem::is_regular_file(file, error) && std::filesystem::file_size(file, error) > limit && !error) {
        throw tooLarge();
    }
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(openForReading(file), &std::fclose);
    if (!in) throw InputError(fmt::format("{}: cannot be read: {}", file.string(), std::strerror(errno)));
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
        if (n > limit - text.size()) throw tooLarge();
        text.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    if (std::ferror(in.get()))
        throw InputError(fmt::format("{}: cannot be read: {}", file.string(), std::strerror(errno)));
    return text;
}

}  // namespace simhost
