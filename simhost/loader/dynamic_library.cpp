#include "loader/dynamic_library.h"

#include <stdexcept>
#include <utility>

#include "crash/plugin_call.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <optional>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "crash/crash_report.h"
#include "loader/elf_image.h"
#endif

namespace simhost {

std::filesystem::path modulePathFor(const std::filesystem::path& given) {
    std::error_code ignored;
    return given.empty() ? given : std::filesystem::absolute(given, ignored).lexically_normal();
}

namespace {

// Refuses what the system loader must not be handed; a missing file is left to its own reason.
void requireModuleFile(const std::filesystem::path& path) {
    if (path.empty()) throw std::runtime_error("cannot open module: expected a module file, found an empty path");
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() != std::filesystem::file_type::not_found &&
        status.type() != std::filesystem::file_type::regular) {
        throw std::runtime_error("cannot open module: expected a regular file");
    }
}

}  // namespace

#if defined(_WIN32)

DynamicLibrary::DynamicLibrary(const std::filesystem::path& given) : file(modulePathFor(given).string()) {
    requireModuleFile(file);
    const PluginCall running("module " + file, "static constructors");
    handle = ::LoadLibraryW(std::filesystem::path(file).wstring().c_str());
    if (handle == nullptr) {
        throw std::runtime_error("cannot open module (Windows error " + std::to_string(::GetLastError()) + ")");
    }
}

void* DynamicLibrary::symbol(const char* name) const {
    return handle ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

void DynamicLibrary::close() {
    if (handle) {
        const PluginCall running("module " + file, "static destructors");
        ::FreeLibrary(static_cast<HMODULE>(handle));
    }
    handle = nullptr;
}

#else

namespace {

bool privateCopies = false;

// The file each module path was last mapped from, to tell a module kept mapped (then dlopen rightly
// hands the mapping back) from one rebuilt since (then it must not).
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const FileStamp&) const = default;
};
std::map<std::string, FileStamp> mappedFrom;

std::optional<FileStamp> stampOf(const std::string& file) {
    std::error_code error;
    FileStamp stamp{std::filesystem::file_size(file, error), {}};
    if (error) return std::nullopt;
    stamp.written = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    return stamp;
}

constexpr const char* privateFolderPrefix = "simhost-module-";

// A module unloaded earlier may still be mapped (the system keeps a library with unique symbols, for
// one), and dlopen would hand that mapping back, old code and all; and a file rewritten in place
// under a mapping changes the code of a running plugin. Such a module is opened through a private
// copy of itself, in a folder only this process can write (mkdtemp, named with the process's id),
// removed once it is mapped; a crash in the module's constructors removes it too (crash_report.h),
// and a run that was killed leaves one the next watching session removes. The copy is taken only
// of a file that did not change while it was copied, and is mapped only when it is a whole ELF image.
struct FreshMapping {
    explicit FreshMapping(const std::string& file) : path(file) {
        void* lingering = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (lingering != nullptr) ::dlclose(lingering);
        const auto known = mappedFrom.find(file);
        const bool unchanged = known != mappedFrom.end() && stampOf(file) == known->second;
        if (!privateCopies && (lingering == nullptr || unchanged)) {
            if (const auto stamp = stampOf(file)) mappedFrom[file] = *stamp;
            return;
        }
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) /
                               (privateFolderPrefix + std::to_string(::getpid()) + "-XXXXXX"))
                                  .string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot open module: no private folder to map it from: " +
                                     std::string(std::strerror(errno)));
        }
        folder = pattern;
        const auto target = folder / std::filesystem::path(file).filename();
        const auto before = stampOf(file);
        if (!std::filesystem::copy_file(file, target, error)) {
            throw std::runtime_error("cannot open module: cannot copy it to map it afresh: " + error.message());
        }
        if (!before || stampOf(file) != before) {
            throw std::runtime_error("cannot open module: the file changed while it was copied (still being written?)");
        }
        if (const auto problem = elfImageProblem(target)) throw std::runtime_error("cannot open module: " + *problem);
        path = target.string();
        notePrivateCopy(path.c_str(), folder.c_str());
    }
    FreshMapping(const FreshMapping&) = delete;
    FreshMapping& operator=(const FreshMapping&) = delete;
    ~FreshMapping() {
        if (folder.empty()) return;
        notePrivateCopy(nullptr, nullptr);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::string path;  // what to hand to dlopen
    std::filesystem::path folder;
};

}  // namespace

DynamicLibrary::DynamicLibrary(const std::filesystem::path& given) : file(modulePathFor(given).string()) {
    requireModuleFile(file);
    const FreshMapping mapping(file);
    const PluginCall running("module " + file, "static constructors");
    // RTLD_LOCAL keeps each module's symbols to itself, as separate DLLs would be.
    handle = ::dlopen(mapping.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        // Named as the module the user gave, never as its private copy.
        std::string said = reason ? reason : "unknown reason";
        for (auto at = said.find(mapping.path); at != std::string::npos && mapping.path != file;
             at = said.find(mapping.path, at + file.size())) {
            said.replace(at, mapping.path.size(), file);
        }
        throw std::runtime_error("cannot open module: " + said);
    }
}

void* DynamicLibrary::symbol(const char* name) const { return handle ? ::dlsym(handle, name) : nullptr; }

void DynamicLibrary::close() {
    if (handle) {
        const PluginCall running("module " + file, "static destructors");
        ::dlclose(handle);
    }
    handle = nullptr;
}

#endif

void mapModulesFromPrivateCopies(bool copies) {
#if !defined(_WIN32)
    privateCopies = copies;
    if (!copies) return;
    // Private folders of sessions that were killed: their process is gone.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(error), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(privateFolderPrefix)) continue;
        const long pid = std::strtol(name.c_str() + std::strlen(privateFolderPrefix), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
#else
    (void)copies;
#endif
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), file(std::move(other.file)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle = std::exchange(other.handle, nullptr);
        file = std::move(other.file);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() { close(); }

}  // namespace simhost
