// Console commands that plugins add (registerNotifier): a line whose first word
// is a notifier's name calls it with the line's words. Each remembers its
// plugin so that an unload takes exactly that plugin's commands away.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

using NotifierCallback = std::function<void(std::vector<std::string> arguments)>;

struct Notifier {
    NotifierCallback callback;
    std::string description;
    std::string plugin;  // the class name of the plugin that added it
    const void* owner;
};

class NotifierRegistry {
public:
    void add(const std::string& name, Notifier notifier) { notifiers.insert_or_assign(name, std::move(notifier)); }
    const Notifier* find(std::string_view name) const;
    void releaseOwner(const void* owner);
    const std::map<std::string, Notifier, std::less<>>& all() const { return notifiers; }
    // A first word that names a command of the host's own, which no notifier may take.
    void reserve(std::string name) { reserved.push_back(std::move(name)); }
    bool isReserved(std::string_view name) const {
        for (const std::string& word : reserved) {
            if (word == name) return true;
        }
        return false;
    }

private:
    std::map<std::string, Notifier, std::less<>> notifiers;
    std::vector<std::string> reserved;
};

}  // namespace simhost
