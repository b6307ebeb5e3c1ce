// An opened shared library (dlopen on Linux, LoadLibrary on Windows), closed
// when the object goes. Move-only.
#pragma once

#include <filesystem>
#include <string>

namespace simhost {

// The file a module path names: absolute, against the current folder.
std::filesystem::path modulePathFor(const std::filesystem::path& given);

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    // Opens the file at `path`, taken against the current folder: never a library of that name
    // on the system's search path, never the program itself for an empty path, never a pipe or
    // device (whose open would block). Throws std::runtime_error saying why it cannot be opened.
    explicit DynamicLibrary(const std::filesystem::path& path);
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    void* symbol(const char* name) const;  // null when the library has no such symbol
    void close();

private:
    void* handle = nullptr;
    std::string file;
};

// Every module opened from now on is mapped from a private copy, so that its file may be rewritten
// in place (a rebuild while `play --watch` runs) without changing the code of the loaded plugin.
void mapModulesFromPrivateCopies(bool copies);

}  // namespace simhost
