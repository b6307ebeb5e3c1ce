/*
 * Keeps plugin console commands in a map ordered by name: lookups need no copy of the name, and an
 * unload removes only what one owner added.
 */
#include "registry/notifier_registry.h"

namespace simhost {

// The map's transparent comparator lets a string_view be looked up directly; the pointer stays
// valid until that entry is replaced or removed.
const Notifier* NotifierRegistry::find(std::string_view name) const {
    const auto found = notifiers.find(name);
    return found == notifiers.end() ? nullptr : &found->second;
}

void NotifierRegistry::releaseOwner(const void* owner) {
    std::erase_if(notifiers, [owner](const auto& entry) { return entry.second.owner == owner; });
}

}  // namespace simhost
