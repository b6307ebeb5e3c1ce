// All console variables of the host, by name, with the persistence rules:
// a saved value is applied when a persisted variable is registered, and every
// later change of a persisted variable is remembered for the next save.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "console/config_store.h"
#include "console/console.h"
#include "console/console_variable.h"

namespace simhost {

// A value a plugin asked to write, before the variable's bounds apply.
struct PluginWrite {
    std::string plugin;
    std::string variable;
    std::variant<int, float, LinearColor, std::string> requested;
};

class CVarRegistry {
public:
    using WriteObserver = std::function<void(const PluginWrite&)>;

    CVarRegistry(Console& console, ConfigStore& config);

    // An existing name returns the existing variable, unchanged.
    std::shared_ptr<ConsoleVariable> registerVariable(const pluginsdk::runtime::CVarDefinition& definition,
                                                      const void* owner);
    std::shared_ptr<ConsoleVariable> find(const std::string& name) const;
    std::vector<std::string> names() const;
    // Changes whenever a variable is added or removed, so lookups can be cached until then.
    std::uint64_t generation() const { return changes; }

    // Drops the owner's bindings everywhere and the variables it registered.
    void releaseOwner(const void* owner);

    // Lets a tool or test see every plugin write as requested, e.g. to tell a
    // plugin's own value from the clamped one the variable keeps.
    void observePluginWrites(WriteObserver observer) { writeObserver = std::move(observer); }
    void notePluginWrite(const PluginWrite& write) const {
        if (writeObserver) writeObserver(write);
    }
    // Hears every change of every variable's value, whatever made it (a recording of a session).
    using ChangeObserver = std::function<void(const ConsoleVariable&)>;
    void observeChanges(ChangeObserver observer) { changeObserver = std::move(observer); }

private:
    struct Entry {
        std::shared_ptr<ConsoleVariable> variable;
        const void* owner;
    };

    Console& console;
    ConfigStore& config;
    std::map<std::string, Entry> variables;
    std::uint64_t changes = 0;
    ChangeObserver changeObserver;
    WriteObserver writeObserver;
};

}  // namespace simhost
