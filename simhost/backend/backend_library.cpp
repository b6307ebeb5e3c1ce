#include "backend/backend_library.h"

#include <fmt/format.h>

#if defined(_WIN32)

namespace simhost {

// The Windows build is built without cairo, FFmpeg and SDL2: it has none of the back ends.
const void* openBackend(const char* library, const char* /*entry*/, const char* purpose, std::string& error) {
    error = fmt::format(
        "{} ({}): the Windows build of simhost has no back ends; pictures, video and the window "
        "are the Linux build's",
        library, purpose);
    return nullptr;
}

}  // namespace simhost

#else

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "loader/default_plugin.h"

namespace simhost {

namespace {

struct Opened {
    const void* backend = nullptr;
    std::string problem;
};

}  // namespace

const void* openBackend(const char* library, const char* entry, const char* purpose, std::string& error) {
    static std::mutex lock;
    static std::map<std::string, Opened> opened;  // never closed: objects of the library live until exit
    const std::lock_guard<std::mutex> held(lock);
    const auto known = opened.find(library);
    if (known != opened.end()) {
        error = known->second.problem;
        return known->second.backend;
    }
    Opened result;
    const std::filesystem::path file = hostFilePath(library);
    // RTLD_LOCAL: a back end's symbols stay its own, out of the way of the plugins loaded after it.
    if (void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        using Entry = const void* (*)(const char*);
        if (const auto function = reinterpret_cast<Entry>(::dlsym(handle, entry))) {
            result.backend = function(SIMHOST_VERSION);
            if (!result.backend) {
                result.problem = fmt::format("{} ({}): built for another version of simhost than {}", file.string(),
                                             purpose, SIMHOST_VERSION);
            }
        } else {
            result.problem = fmt::format("{} ({}): not a simhost back end (no {})", file.string(), purpose, entry);
        }
    } else {
        const char* why = ::dlerror();
        result.problem = fmt::format("cannot load {}, {}: {}", library, purpose, why ? why : "unknown error");
    }
    error = result.problem;
    return opened.emplace(library, result).first->second.backend;
}

}  // namespace simhost

#endif
