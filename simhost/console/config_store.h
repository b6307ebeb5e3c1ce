// The saved values of persisted console variables, and the config file they
// live in. The file is one "name value" line per variable; lines that do not
// parse are reported with their line number and kept, and entries for
// variables nobody registered yet are kept and written back, so a save never
// loses a setting or a line a person wrote there.
#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "output/atomic_file.h"

namespace simhost {

class ConfigStore {
public:
    explicit ConfigStore(Console& console);

    // Reads the file if it exists; a missing file is an empty config. Returns why the
    // file cannot be this config (not a regular file, too large to read), and then uses none.
    std::optional<std::string> open(std::filesystem::path file);
    // Reads config text; `source` names it in error lines.
    void read(std::istream& text, const std::string& source);
    const std::optional<std::filesystem::path>& path() const { return file; }

    std::optional<std::string> saved(const std::string& name) const;
    void remember(const std::string& name, const std::string& value);

    // The file's text with the remembered values in place: each variable on the
    // line it was read from, new ones at the end, every other line as it was.
    std::string text() const;
    // Writes atomically when the text differs from the file's; on failure reports one
    // error line and the old file stays. No path: nothing to do.
    bool save(const AtomicWriteFault& fault = {});
    // True once a save failed: the settings of this session are not on disk.
    bool saveFailed() const { return failedSave; }

private:
    struct Line {
        std::string text;  // exactly as read, without its line break
        std::string name;  // the variable it sets; empty for any other line
    };

    Console& console;
    std::optional<std::filesystem::path> file;
    std::string onDisk;       // the text last read or written, to leave an unchanged file alone
    std::vector<Line> lines;  // the file as read
    std::map<std::string, std::string> values;
    bool failedSave = false;
};

// Parses one config line. On failure returns what was expected.
struct ConfigLine {
    std::string name;
    std::string value;
};
std::optional<ConfigLine> parseConfigLine(const std::string& line, std::string& expected);

}  // namespace simhost
