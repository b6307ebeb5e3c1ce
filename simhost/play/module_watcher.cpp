#include "play/module_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace simhost {

ModuleWatcher::ModuleWatcher(std::chrono::milliseconds settle)
    : inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), settle(settle) {}

ModuleWatcher::~ModuleWatcher() {
    if (inotify >= 0) ::close(inotify);
}

bool ModuleWatcher::watch(const std::filesystem::path& module) {
    if (inotify < 0) return false;
    const std::filesystem::path folder = module.parent_path();
    const int descriptor =
        ::inotify_add_watch(inotify, folder.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_ATTRIB);
    if (descriptor < 0) return false;
    folders[descriptor] = folder;
    files.insert(module);
    return true;
}

void ModuleWatcher::readEvents() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t length = ::read(inotify, buffer, sizeof buffer);
        if (length <= 0) return;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto folder = folders.find(event->wd);
            if (folder == folders.end() || event->len == 0) continue;
            const std::filesystem::path file = folder->second / event->name;
            if (files.count(file) != 0) changed[file] = std::chrono::steady_clock::now();
        }
    }
}

std::vector<std::filesystem::path> ModuleWatcher::settled() {
    readEvents();
    std::vector<std::filesystem::path> result;
    const auto now = std::chrono::steady_clock::now();
    for (auto it = changed.begin(); it != changed.end();) {
        if (now - it->second >= settle) {
            result.push_back(it->first);
            it = changed.erase(it);
        } else {
            ++it;
        }
    }
    return result;
}

}  // namespace simhost
