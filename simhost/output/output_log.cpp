#include "output/output_log.h"

#include <cerrno>
#include <cstring>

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

bool OutputLog::open() {
    if (!file || failed) return !failed;
    stream = std::fopen(file->string().c_str(), "wb");
    if (stream == nullptr) {
        fail("cannot be written", errno);
        return false;
    }
    std::string before;
    before.swap(pending);
    write(before);
    return !failed;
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

}  // namespace simhost
