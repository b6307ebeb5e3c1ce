/*
 * Tracks rebuilds of module files through inotify watches on the folders that hold them, keeping
 * for each watched file the time its last change was seen. settled() first drains pending events,
 * then tries again to watch folders whose watch ended, and hands back the files whose last change
 * is at least `settle` old, dropping them from `changed`. retryLater() puts a file back into
 * `changed` with a backdated time, so it comes due after a wait that grows with each retry until a
 * real change resets the count.
 */
#include "play/module_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace simhost {

// The descriptor is non-blocking so readEvents can drain the queue without stalling; if
// inotify_init1 fails it stays -1 and watch() returns false.
ModuleWatcher::ModuleWatcher(std::chrono::milliseconds settle)
    : inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), settle(settle) {}

ModuleWatcher::~ModuleWatcher() {
    if (inotify >= 0) ::close(inotify);
}

bool ModuleWatcher::addFolder(const std::filesystem::path& folder) {
    // IN_MOVED_TO sees a new file renamed over the module, IN_DELETE_SELF ends the watch when the
    // folder itself is removed, which readEvents notices through IN_IGNORED.
    const int descriptor = ::inotify_add_watch(
        inotify, folder.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_ATTRIB | IN_DELETE_SELF);
    if (descriptor < 0) return false;
    folders[descriptor] = folder;
    return true;
}

bool ModuleWatcher::watch(const std::filesystem::path& module) {
    if (inotify < 0) return false;
    files.insert(module);
    for (const auto& [descriptor, folder] : folders) {
        // A folder already watched for another module is not added a second time.
        if (folder == module.parent_path()) return true;
    }
    return addFolder(module.parent_path());
}

void ModuleWatcher::rewatchLostFolders() {
    // Folders that still cannot be watched stay in `lost` and are tried again on the next
    // settled().
    for (auto it = lost.begin(); it != lost.end();) {
        if (!addFolder(*it)) {
            ++it;
            continue;
        }
        // Whatever was built into the folder while it was not watched.
        std::error_code error;
        for (const auto& file : files) {
            // Only modules that exist again are marked; one not yet rebuilt waits for its own
            // event.
            if (file.parent_path() == *it && std::filesystem::exists(file, error)) {
                changed[file] = std::chrono::steady_clock::now();
            }
        }
        it = lost.erase(it);
    }
}

void ModuleWatcher::readEvents() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t length = ::read(inotify, buffer, sizeof buffer);
        // On the non-blocking descriptor an empty queue makes read return -1, which ends the
        // drain.
        if (length <= 0) return;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header plus `len` bytes of name, so this steps `at` to the
            // next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every module may have changed.
                for (const auto& file : files) changed[file] = std::chrono::steady_clock::now();
                continue;
            }
            const auto folder = folders.find(event->wd);
            // IN_IGNORED means the kernel ended this watch, so the folder moves to `lost` and its
            // descriptor is forgotten.
            if (folder != folders.end() && (event->mask & IN_IGNORED)) {
                lost.insert(folder->second);
                folders.erase(folder);
                continue;
            }
            // Events without a name concern the folder itself, not a file in it.
            if (folder == folders.end() || event->len == 0) continue;
            const std::filesystem::path file = folder->second / event->name;
            if (files.count(file) != 0) {
                changed[file] = std::chrono::steady_clock::now();
                // A fresh change restarts the backoff from 300 ms.
                retries.erase(file);
            }
        }
    }
}

std::chrono::milliseconds ModuleWatcher::retryLater(const std::filesystem::path& module) {
    const int tries = retries[module]++;
    // Tries 0 to 4 wait 300, 600, 1200, 2400, 4800 ms; from try 5 on the shift gives 9600, capped
    // to 5000.
    const auto wait = std::chrono::milliseconds(std::min(5000, 300 << std::min(tries, 5)));
    // Due once the settle time has passed after this moment plus the wait.
    changed[module] = std::chrono::steady_clock::now() + wait - settle;
    return wait;
}

std::vector<std::filesystem::path> ModuleWatcher::settled() {
    readEvents();
    rewatchLostFolders();
    std::vector<std::filesystem::path> result;
    const auto now = std::chrono::steady_clock::now();
    for (auto it = changed.begin(); it != changed.end();) {
        // Each new event renews the time, so a file still being written keeps being put off.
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
