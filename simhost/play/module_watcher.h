// Watches plugin module files for rebuilds. The folders holding them are
// watched (inotify), so that a build that writes the file in place and one
// that renames a new file over it are both seen; a file counts as rebuilt
// once it has stopped changing for a moment; one that is still not whole then
// (a link that paused) is looked at again later, each time a little later.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace simhost {

class ModuleWatcher {
public:
    explicit ModuleWatcher(std::chrono::milliseconds settle = std::chrono::milliseconds(300));
    ModuleWatcher(const ModuleWatcher&) = delete;
    ModuleWatcher& operator=(const ModuleWatcher&) = delete;
    ~ModuleWatcher();

    // False when the system cannot watch it (no inotify, a folder that is gone).
    bool watch(const std::filesystem::path& module);
    // The watched files that changed and have been still since for the settle time; each is
    // reported once per change. A folder that was removed (a clean rebuild) is watched again as soon
    // as it is back, and its modules count as changed then.
    std::vector<std::filesystem::path> settled();
    // Reports the file again after a while, unless it changes first: 0.3 s, then twice as long each
    // time up to 5 s, until a change of the file starts the count again. Returns the wait.
    std::chrono::milliseconds retryLater(const std::filesystem::path& module);

private:
    void readEvents();
    bool addFolder(const std::filesystem::path& folder);
    void rewatchLostFolders();

    int inotify = -1;
    std::chrono::milliseconds settle;
    std::map<int, std::filesystem::path> folders;  // watch descriptor to folder
    std::set<std::filesystem::path> files;
    std::set<std::filesystem::path> lost;                                            // folders whose watch ended
    std::map<std::filesystem::path, std::chrono::steady_clock::time_point> changed;  // last change seen
    std::map<std::filesystem::path, int> retries;                                    // since the last change
};

}  // namespace simhost
