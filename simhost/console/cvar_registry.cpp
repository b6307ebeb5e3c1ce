/*
 * Keeps variables by name with their owner, applies a saved config value when a persisted one
 * registers, and wires each variable's change listener to the config and the change observer.
 */
#include "console/cvar_registry.h"

#include <fmt/format.h>

#include "input/echo.h"

namespace simhost {

CVarRegistry::CVarRegistry(Console& console, ConfigStore& config) : console(console), config(config) {}

std::shared_ptr<ConsoleVariable> CVarRegistry::registerVariable(const pluginsdk::runtime::CVarDefinition& definition,
                                                                const void* owner) {
    if (const auto existing = find(definition.name)) return existing;

    auto variable = std::make_shared<ConsoleVariable>(definition);
    if (definition.persist) {
        // The saved value is applied before the change listener is installed, so restoring it
        // neither remembers it again nor reaches the change observer; a value its kind refuses
        // leaves the default and one error line.
        if (const auto saved = config.saved(definition.name)) {
            if (const auto expected = variable->assign(*saved)) {
                console.error(fmt::format("{}: saved value '{}' of {} is not {}; default '{}' kept",
                                          echoed(config.path() ? config.path()->string() : "config"), echoed(*saved),
                                          definition.name, *expected, echoed(definition.defaultValue)));
            }
        }
    }
    // The listener holds this registry; releaseOwner clears it before dropping the entry, so a
    // variable still shared elsewhere stops writing to the config.
    variable->setChangeListener([this, persist = definition.persist](const ConsoleVariable& changed) {
        if (persist) config.remember(changed.name(), changed.text());
        if (changeObserver) changeObserver(changed);
    });
    variables.emplace(definition.name, Entry{variable, owner});
    // generation moves on every add and removal, not on value changes.
    ++changes;
    return variable;
}

std::shared_ptr<ConsoleVariable> CVarRegistry::find(const std::string& name) const {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.variable;
}

std::vector<std::string> CVarRegistry::names() const {
    std::vector<std::string> result;
    for (const auto& [name, entry] : variables) result.push_back(name);
    return result;
}

void CVarRegistry::releaseOwner(const void* owner) {
    for (auto it = variables.begin(); it != variables.end();) {
        it->second.variable->unbind(owner);
        if (it->second.owner == owner) {
            it->second.variable->setChangeListener({});
            it = variables.erase(it);
            ++changes;
        } else {
            ++it;
        }
    }
}

}  // namespace simhost
