#include "loader/loaded_plugin.h"

#include <fmt/format.h>

#include <vector>

#include "crash/plugin_call.h"
#include "input/echo.h"
#include "loader/record_check.h"

namespace simhost {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& path, std::string_view reason) {
    // The path and the module's own words may hold any bytes: the line is escaped whole.
    throw PluginLoadError(terminalLine(fmt::format("{}: module refused: {}", path.string(), reason)));
}

// Scopes of unloaded plugins, kept for the life of the process: a plugin's thread may still hold
// their handles, which must fail safely rather than reach freed memory. Each is a few small objects.
// Never destroyed, not even by the process's exit: a thread may ask through them while the static
// destructors run.
void keepAsTombstone(std::unique_ptr<PluginScope> scope) {
    static auto* const tombstones = new std::vector<std::unique_ptr<PluginScope>>();
    tombstones->push_back(std::move(scope));
}

}  // namespace

OpenedModule LoadedPlugin::open(const std::filesystem::path& given, const RecordGate& gate) {
    OpenedModule module;
    module.path = modulePathFor(given);
    try {
        module.library = DynamicLibrary(module.path);
    } catch (const std::runtime_error& error) {
        refuse(module.path, error.what());
    }
    module.record = static_cast<const PluginExportRecord*>(module.library.symbol(PLUGINSDK_EXPORTS_SYMBOL));
    if (const auto problem = recordProblem(module.record)) refuse(module.path, *problem);
    if (gate) {
        if (const auto problem = gate(*module.record)) refuse(module.path, *problem);
    }
    return module;
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::start(OpenedModule module, HostServices services, std::size_t slot) {
    std::unique_ptr<LoadedPlugin> plugin(
        new LoadedPlugin(module.path, std::move(module.library), module.record, services, slot));
    plugin->start();
    return plugin;
}

LoadedPlugin::LoadedPlugin(std::filesystem::path path, DynamicLibrary library, const PluginExportRecord* record,
                           HostServices services, std::size_t slot)
    : modulePath(std::move(path)),
      loadSlot(slot),
      host(services),
      library(std::move(library)),
      exportsRecord(record),
      scope(std::make_unique<PluginScope>(record->className, services, slot)) {}

void LoadedPlugin::start() {
    // Each failure below unloads what was done so far before the refusal travels on.
    PluginInstance* shared = nullptr;
    const std::string who = std::string("plugin ") + exportsRecord->className;
    const auto said = [](const std::optional<PluginFault>& fault) { return fault ? fault->text() : std::string(); };
    std::string failure = said(callPlugin(who, "createInstance", [&] { shared = exportsRecord->createInstance(); }));
    if (failure.empty() && shared == nullptr) failure = "createInstance returned null, expected its instance pointer";
    if (failure.empty() && !*shared) failure = "createInstance returned an empty instance";
    if (!failure.empty()) {
        unload();
        refuse(modulePath, failure);
    }
    created = true;
    instance = *shared;
    settings = dynamic_cast<BakkesMod::Plugin::PluginSettingsWindow*>(instance.get());
    instance->varManager = std::make_shared<CVarManagerWrapper>(scope.get());
    instance->game = std::make_shared<GameWrapper>(scope.get());

    failure = said(callPlugin(who, "onLoad", [&] { instance->onLoad(); }));
    if (!failure.empty()) {
        unload();
        refuse(modulePath, failure);
    }
    loaded = true;
}

LoadedPlugin::~LoadedPlugin() { unload(); }

void LoadedPlugin::unload() noexcept {
    if (unloaded) return;
    unloaded = true;
    scope->beginRelease();
    if (loaded) {
        scope->guard("onUnload", [&] { instance->onUnload(); });
        loaded = false;
    }
    scope->release();
    scope->guard("config save", [&] { host.config.save(); });
    if (created) {
        scope->guard("releaseInstance", [&] { exportsRecord->releaseInstance(); });
        created = false;
    }
    settings = nullptr;
    // The last owner may be the host: the object's destructor runs here, in module code, before the module closes.
    scope->guard("destructor", [&] { instance.reset(); });
    scope->forgetVariables();
    library.close();
    scope->retire();
    keepAsTombstone(std::move(scope));
}

}  // namespace simhost
