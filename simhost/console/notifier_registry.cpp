/*
 * Looks up notifiers, drops them by owner, and splits console lines into words.
 */
#include "console/notifier_registry.h"

namespace simhost {

const Notifier* NotifierRegistry::find(std::string_view name) const {
    const auto found = notifiers.find(name);
    return found == notifiers.end() ? nullptr : &found->second;
}

void NotifierRegistry::releaseOwner(const void* owner) {
    std::erase_if(notifiers, [owner](const auto& entry) { return entry.second.owner == owner; });
}

// Words are runs of characters other than space, tab, carriage return and line feed: "  set\tx
// 1\r\n" gives set, x and 1, and a blank line gives none.
std::vector<std::string> commandWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t\r\n", start), line.size());
        words.emplace_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

}  // namespace simhost
