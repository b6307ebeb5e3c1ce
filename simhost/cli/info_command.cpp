/*
 * Loads one module into a fresh Host, prints its export record, settings panel title and each
 * console variable with its bounds and persistence, then unloads everything; a PluginLoadError
 * returns 1.
 */
#include "cli/info_command.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "host.h"
#include "input/echo.h"

namespace simhost {

int runInfo(const std::filesystem::path& pluginPath, std::ostream& out) {
    Host host;
    // Set before loading, so error lines logged during the load reach stderr; the catch below
    // prints nothing of its own.
    host.console().addSink([](LineKind kind, const std::string& line) {
        if (kind == LineKind::Error) fmt::print(stderr, "{}\n", terminalLine(line));
    });
    try {
        LoadedPlugin& plugin = host.loadPlugin(pluginPath);
        const PluginExportRecord& record = plugin.record();
        fmt::print(out, "module       {}\n", pluginPath.string());
        fmt::print(out, "class        {}\ndisplay name {}\nversion      {}\napi version  {}\nsettings     {}\n",
                   record.className, record.displayName, record.versionText, record.apiVersion,
                   plugin.settingsWindow() ? "\"" + plugin.settingsWindow()->GetPanelTitle() + "\"" : "none");
        fmt::print(out, "console variables:\n");
        for (const auto& name : host.cvars().names()) {
            const auto variable = host.cvars().find(name);
            const auto& d = variable->definition();
            // Columns are left-aligned to 10 characters; min and max appear only when set, each
            // with its own trailing space, as in 'min 0 max 5 saved'.
            fmt::print(out, "  {:<10} = {:<10} default {:<10} {}{}{}  \"{}\"\n", name, variable->text(), d.defaultValue,
                       d.hasMin ? fmt::format("min {} ", d.min) : "", d.hasMax ? fmt::format("max {} ", d.max) : "",
                       d.persist ? "saved" : "not saved", d.description);
        }
        host.unloadAll();
        fmt::print(out, "unloaded\n");
        return 0;
    } catch (const PluginLoadError&) {
        return 1;
    }
}

}  // namespace simhost
