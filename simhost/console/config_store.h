// The saved values of persisted console variables, and the config file they
// live in. The file is one "name value" line per variable; lines that do not
// parse are reported with their line number and skipped, and entries for
// variables nobody registered yet are kept and written back, so a save never
// loses a setting.
#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <string>

#include "console/atomic_file.h"
#include "console/console.h"

namespace simhost {

class ConfigStore {
public:
    explicit ConfigStore(Console& console);

    // Reads the file if it exists; a missing file is an empty config.
    void open(std::filesystem::path file);
    // Reads config text; `source` names it in error lines.
    void read(std::istream& text, const std::string& source);
    const std::optional<std::filesystem::path>& path() const { return file; }

    std::optional<std::string> saved(const std::string& name) const;
    void remember(const std::string& name, const std::string& value);

    // Writes atomically; on failure reports one error line and the old file stays. No path: nothing to do.
    bool save(const AtomicWriteFault& fault = {});

private:
    Console& console;
    std::optional<std::filesystem::path> file;
    std::map<std::string, std::string> values;
};

// Parses one config line. On failure returns what was expected.
struct ConfigLine {
    std::string name;
    std::string value;
};
std::optional<ConfigLine> parseConfigLine(const std::string& line, std::string& expected);

}  // namespace simhost
