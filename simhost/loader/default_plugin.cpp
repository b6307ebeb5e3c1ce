/*
 * Finds the host's own files and picks the modules a command loads. executableDirectory gives the
 * folder the running executable sits in. hostFilePath prefers that folder over the installed
 * plugin folder beneath it. pluginsToLoad falls back from the command line's list, to the
 * scenario's list, to the one default module.
 */
#include "loader/default_plugin.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace simhost {

std::filesystem::path executableDirectory() {
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    // When /proc/self/exe cannot be read, the current folder stands in for the executable's
    // folder.
    return error ? std::filesystem::current_path() : self.parent_path();
#endif
}

std::filesystem::path hostFilePath(const std::filesystem::path& name) {
    const std::filesystem::path beside = executableDirectory() / name;
    std::error_code error;
    if (std::filesystem::exists(beside, error)) return beside;
    const std::filesystem::path installed =
        (executableDirectory() / SIMHOST_INSTALLED_PLUGIN_DIR / name).lexically_normal();
    // Where neither file exists, the path beside the executable is returned.
    return std::filesystem::exists(installed, error) ? installed : beside;
}

std::filesystem::path defaultPluginPath() {
#if defined(_WIN32)
    return hostFilePath("Padwatch.dll");
#else
    return hostFilePath("libPadwatch.so");
#endif
}

std::vector<std::filesystem::path> pluginsToLoad(const std::vector<std::filesystem::path>& given,
                                                 const std::vector<std::filesystem::path>& fromScenario) {
    if (!given.empty()) return given;
    if (!fromScenario.empty()) return fromScenario;
    return {defaultPluginPath()};
}

}  // namespace simhost
