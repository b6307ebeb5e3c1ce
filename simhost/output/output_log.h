// A log file a run writes (the draw log, the console log). Nothing is created
// or emptied until prepare() and begin(), which a run calls only once the
// scenario is read and the plugin loaded, and only once every output has
// opened: a run that fails before its first frame leaves the file as it was.
// What is written before begin() is kept and written then.
// Every write, flush and close is checked; the first failure is kept with the
// system's reason, and later writes are dropped.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace simhost {

class OutputLog {
public:
    OutputLog() = default;
    explicit OutputLog(std::optional<std::filesystem::path> file) : file(std::move(file)) {}
    OutputLog(const OutputLog&) = delete;
    OutputLog& operator=(const OutputLog&) = delete;
    ~OutputLog();

    bool wanted() const { return file.has_value(); }
    const std::optional<std::filesystem::path>& path() const { return file; }

    void write(std::string_view text);
    // Opens the file without emptying it yet (creating it if it is missing), so that a run can
    // find out whether all its outputs open before it empties any. False on failure.
    bool prepare();
    // Empties the prepared file and writes what came before. False on failure.
    bool begin();
    // Gives up a prepared file: closes it, and removes it if prepare() created it.
    void abandon();
    // Hands everything written so far to the system. False on failure.
    bool flush();
    // Flushes and closes. False on failure.
    bool close();

    // "FILE: cannot be written: REASON", once something failed.
    const std::optional<std::string>& failure() const { return failed; }
    // The failure the first time it is asked for, then nothing: each is reported once.
    std::optional<std::string> unreportedFailure();

private:
    void fail(const char* what, int error);

    std::optional<std::filesystem::path> file;
    std::FILE* stream = nullptr;
    std::string pending;
    bool created = false;
    std::optional<std::string> failed;
    bool reported = false;
};

// Why `file` cannot be written, found without changing it (a file made to find out is removed):
// an output written at the end is found unwritable before the work rather than after it. Nothing
// when it can be.
std::optional<std::string> unwritableReason(const std::filesystem::path& file);

}  // namespace simhost
