// A plugin module the host has loaded: its library, its checked record, the
// host's copy of its instance and the scope its registrations live in.
// Destroying it unloads the plugin in the order the SDK promises.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "loader/dynamic_library.h"
#include "loader/host_services.h"
#include "loader/plugin_scope.h"
#include "pluginsdk/plugin.h"

namespace simhost {

// A module the host refused; what() is the one line that says which check failed.
class PluginLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A module opened and its record checked, its plugin not yet created: a reload opens the new build
// this far while the old one still runs.
struct OpenedModule {
    std::filesystem::path path;
    DynamicLibrary library;
    const PluginExportRecord* record = nullptr;
};

class LoadedPlugin {
public:
    // Why the host refuses a module with this record beside those it has loaded; nothing when it may load.
    using RecordGate = std::function<std::optional<std::string>(const PluginExportRecord& record)>;

    // Opens the module and checks its record; throws PluginLoadError, leaving nothing behind.
    static OpenedModule open(const std::filesystem::path& path, const RecordGate& gate = {});
    // Creates and loads the plugin of an opened module; throws PluginLoadError, leaving nothing behind.
    // `slot` is the plugin's place in the load order, which its drawables keep (a reload reuses it).
    static std::unique_ptr<LoadedPlugin> start(OpenedModule module, HostServices services, std::size_t slot = 0);
    static std::unique_ptr<LoadedPlugin> load(const std::filesystem::path& path, HostServices services,
                                              const RecordGate& gate = {}, std::size_t slot = 0) {
        return start(open(path, gate), services, slot);
    }

    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;
    ~LoadedPlugin();

    const std::filesystem::path& path() const { return modulePath; }
    const std::string& name() const { return scope->pluginName(); }
    std::size_t slot() const { return loadSlot; }
    const PluginExportRecord& record() const { return *exportsRecord; }
    BakkesMod::Plugin::BakkesModPlugin& plugin() const { return *instance; }
    // The plugin's settings page, reached by a checked cast; null when it has none.
    BakkesMod::Plugin::PluginSettingsWindow* settingsWindow() const { return settings; }
    PluginScope& pluginScope() const { return *scope; }

private:
    LoadedPlugin(std::filesystem::path path, DynamicLibrary library, const PluginExportRecord* record,
                 HostServices services, std::size_t slot);
    void start();
    void unload() noexcept;

    std::filesystem::path modulePath;
    std::size_t loadSlot;
    HostServices host;
    DynamicLibrary library;
    const PluginExportRecord* exportsRecord;
    std::unique_ptr<PluginScope> scope;
    PluginInstance instance;
    BakkesMod::Plugin::PluginSettingsWindow* settings = nullptr;
    bool created = false;
    bool loaded = false;
    bool unloaded = false;
};

}  // namespace simhost
