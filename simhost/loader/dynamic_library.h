// An opened shared library (dlopen on Linux, LoadLibrary on Windows), closed
// when the object goes. Move-only.
#pragma once

#include <filesystem>
#include <string>

namespace simhost {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    // Throws std::runtime_error with the system's reason when the file cannot be opened.
    // The path is used as given: make it absolute first, or the system's search path applies.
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

}  // namespace simhost
