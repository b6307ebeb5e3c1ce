/*
 * Builds one Host, sends its console's error lines to stderr escaped, and installs the crash
 * reporter before any module is loaded. It then loads each path in order and prints the module's
 * export record, its settings page title, the variables that appeared during its load and the
 * commands its scope owns. When every module has loaded, it unloads them all. A module that fails
 * to load ends the run at once with exitPluginNotLoaded.
 */
#include "info/info_command.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "console/variable_listing.h"
#include "core/host.h"
#include "crash/crash_report.h"
#include "input/echo.h"
#include "output/exit_status.h"

namespace simhost {

int runInfo(const std::vector<std::filesystem::path>& plugins, std::ostream& out) {
    Host host;
    host.console().addSink([](LineKind kind, const std::string& line) {
        if (kind == LineKind::Error) fmt::print(stderr, "{}\n", terminalLine(line));
    });
    reportPluginCrashes();
    for (const auto& path : plugins) {
        // Each module lists the variables it added; those of a module before it are that one's.
        const std::vector<std::string> earlier = host.cvars().names();
        LoadedPlugin* plugin = nullptr;
        try {
            plugin = &host.loadPlugin(path);
        } catch (const PluginLoadError&) {
            // Returns at once: later paths are not tried and "unloaded" is not printed.
            return exitPluginNotLoaded;
        }
        const PluginExportRecord& record = plugin->record();
        // The title is plugin code like any other call: a throw there is one error line, and no title.
        std::string settings = "none";
        if (BakkesMod::Plugin::PluginSettingsWindow* page = plugin->settingsWindow()) {
            // Set before the guarded call, so this text stays if the title call throws before its
            // assignment.
            settings = "(the page's title could not be read)";
            plugin->pluginScope().guard("settings page title",
                                        [&] { settings = "\"" + terminalLine(page->GetPanelTitle()) + "\""; });
        }
        fmt::print(out, "module       {}\n", terminalLine(path.string()));
        fmt::print(out, "class        {}\ndisplay name {}\nversion      {}\napi version  {}\nsettings     {}\n",
                   terminalLine(record.className), terminalLine(record.displayName), terminalLine(record.versionText),
                   record.apiVersion, settings);
        fmt::print(out, "console variables:\n");
        for (const auto& name : host.cvars().names()) {
            if (std::find(earlier.begin(), earlier.end(), name) != earlier.end()) continue;
            // The name comes from names() on the same registry, so find is dereferenced without a
            // check.
            const VariableListing listing = listingOf(*host.cvars().find(name));
            fmt::print(out, "  {}  \"{}\"\n", listing.line(), listing.description);
        }
        fmt::print(out, "console commands:\n");
        for (const auto& [name, notifier] : host.notifiers().all()) {
            // Commands are matched by owning scope, not by a snapshot, so each module lists only
            // its own commands.
            if (notifier.owner != &plugin->pluginScope()) continue;
            fmt::print(out, "  {}  \"{}\"\n", terminalLine(name), terminalLine(notifier.description));
        }
    }
    host.unloadAll();
    fmt::print(out, "unloaded\n");
    return exitSuccess;
}

}  // namespace simhost
