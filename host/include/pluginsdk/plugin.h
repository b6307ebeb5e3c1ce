// The plugin side of the boundary: the base class a plugin derives from, the
// settings-page interface, and the record every module exports as `exports`.
//
// Lifecycle the host follows, and plugins may rely on:
//   open module -> read and check `exports` -> createInstance() -> fill
//   varManager and game -> onLoad() -> callbacks ... -> onUnload() -> drop the
//   plugin's callbacks -> releaseInstance() -> drop its own copy -> close module.
// Every entry point and callback is called on one thread, one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "pluginsdk/export.h"
#include "pluginsdk/wrappers/cvar.h"
#include "pluginsdk/wrappers/game.h"

// The plugin API build this SDK speaks. A module built for another one is refused.
inline constexpr std::int32_t PLUGINSDK_API_VERSION = 95;

namespace BakkesMod::Plugin {

// Base of every plugin object; must be the primary base, at the start of the
// object. Its members are defined in the module (plugin_base.cpp is compiled
// into each one) and exported from it. There is deliberately no virtual
// destructor: the owning shared pointer deletes the object as its real type.
class PLUGINSDK_PLUGIN_API BakkesModPlugin {
public:
    BakkesModPlugin();
    BakkesModPlugin(const BakkesModPlugin& other);
    BakkesModPlugin(BakkesModPlugin&& other) noexcept;
    ~BakkesModPlugin();
    BakkesModPlugin& operator=(const BakkesModPlugin& other);
    BakkesModPlugin& operator=(BakkesModPlugin&& other) noexcept;

    // Called by the host, on its thread: [host | - | -]
    virtual void onLoad();    // after varManager and game are filled; default does nothing
    virtual void onUnload();  // before the host drops the plugin's callbacks; default does nothing

    // Filled by the host before onLoad; both handles are scoped to this plugin: [host | loaded | never]
    std::shared_ptr<CVarManagerWrapper> varManager;
    std::shared_ptr<GameWrapper> game;
};

// Implemented by plugins that have a settings page. The host reaches it from
// the plugin base by a checked cast, adopts its GUI context into the plugin
// once, then calls DrawSettingsPanel every GUI frame while the page is open,
// inside a window of the host's titled by GetPanelTitle.
class PLUGINSDK_PLUGIN_API PluginSettingsWindow {
public:
    virtual ~PluginSettingsWindow();
    // Called by the host, on its thread: [host | - | -]
    virtual void DrawSettingsPanel() = 0;                      // draws controls only, no window of its own
    virtual std::string GetPanelTitle() = 0;                   // the page's title in the host's GUI
    virtual void AdoptGuiContext(std::uintptr_t context) = 0;  // address of the host's ImGuiContext
};

}  // namespace BakkesMod::Plugin

using PluginInstance = std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>;

// The record a module exports under the plain name `exports`. Its layout is
// binding: 64 bytes, little-endian, 8-byte pointers, NUL-terminated texts.
// Every text must be non-null: the host refuses a record with a null one, naming the field.
struct PluginExportRecord {
    std::int32_t apiVersion;  // must equal PLUGINSDK_API_VERSION
    std::int32_t padding0;
    const char* sourceFile;   // compile-time path of the file defining the record
    const char* className;    // the plugin's name everywhere: logs, commands; one plugin per name is loaded
    const char* displayName;  // what a person reads
    const char* versionText;  // "MAJOR.MINOR.PATCH.BUILD"
    std::uint32_t typeFlags;  // the kinds of plugin the module declares, for loaders that sort by them;
                              // this host reads none of its bits
    std::uint32_t padding1;
    // Returns the address of the module's own owning pointer, the same on every
    // call; the pointed-to object is created on the first call.
    PluginInstance* (*createInstance)();
    // Drops the module's reference; the object dies with its last owner.
    void (*releaseInstance)();
};

static_assert(sizeof(void*) == 8, "the module record is laid out for 64-bit pointers");
static_assert(sizeof(PluginExportRecord) == 64);
static_assert(offsetof(PluginExportRecord, apiVersion) == 0);
static_assert(offsetof(PluginExportRecord, sourceFile) == 8);
static_assert(offsetof(PluginExportRecord, className) == 16);
static_assert(offsetof(PluginExportRecord, displayName) == 24);
static_assert(offsetof(PluginExportRecord, versionText) == 32);
static_assert(offsetof(PluginExportRecord, typeFlags) == 40);
static_assert(offsetof(PluginExportRecord, createInstance) == 48);
static_assert(offsetof(PluginExportRecord, releaseInstance) == 56);

// The symbol names the host looks up.
inline constexpr const char* PLUGINSDK_EXPORTS_SYMBOL = "exports";

// Defines everything a module exports for one plugin class: the record `exports` (className is the
// class's name as written, typeFlags `flags`) and its two entry points, which create one object of the
// class on the first call and drop the module's reference on release. Use it once, at namespace scope
// of one source file:
//   PLUGINSDK_DEFINE_PLUGIN(SpeedReadout, "Speed readout", "1.0.0.0", 1)
#define PLUGINSDK_DEFINE_PLUGIN(ClassName, Title, Version, Flags)                                           \
    static_assert(std::is_base_of_v<BakkesMod::Plugin::BakkesModPlugin, ClassName>,                         \
                  #ClassName " must derive from BakkesMod::Plugin::BakkesModPlugin");                       \
    namespace {                                                                                             \
    std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> pluginsdkModuleInstance;                            \
    }                                                                                                       \
    extern "C" {                                                                                            \
    PLUGINSDK_EXPORT_SYMBOL PluginInstance* getPlugin() {                                                   \
        if (!pluginsdkModuleInstance) {                                                                     \
            pluginsdkModuleInstance = std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>(new ClassName()); \
        }                                                                                                   \
        return &pluginsdkModuleInstance;                                                                    \
    }                                                                                                       \
    PLUGINSDK_EXPORT_SYMBOL void deleteMe() { pluginsdkModuleInstance.reset(); }                            \
    PLUGINSDK_EXPORT_SYMBOL extern const PluginExportRecord exports;                                        \
    const PluginExportRecord exports = {                                                                    \
        PLUGINSDK_API_VERSION, 0, __FILE__, #ClassName, Title, Version, Flags, 0, &getPlugin, &deleteMe};   \
    }
