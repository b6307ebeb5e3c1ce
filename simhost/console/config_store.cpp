/*
 * Loads a config file into per-line records and a name-to-value map, lets variables read and
 * update those values, and writes the text back. open clears the path, text, lines and values,
 * then read records each line and the variable it sets. remember changes only the map, and text
 * rebuilds the file from the recorded lines with the map's values put in. save writes only when
 * that text differs from onDisk, so a session that changed nothing leaves the file untouched.
 */
#include "console/config_store.h"

#include <algorithm>
#include <sstream>

#include <fmt/format.h>

#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/input_error.h"

namespace simhost {

namespace {

// Written only when there are no recorded lines, that is for a missing or empty file.
constexpr const char* header = "// simhost config: one 'name value' line per saved console variable";

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Splits at the first space: the name must be non-empty and of letters, digits and '_', and the
// value is everything after it, spaces included. "speed 2.5" gives speed and "2.5"; "speed" and
// "speed " are refused as not 'name value'.
std::optional<ConfigLine> parseConfigLine(const std::string& line, std::string& expected) {
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    if (name.empty() || !std::all_of(name.begin(), name.end(), isNameCharacter)) {
        expected = "a variable name of letters, digits and '_'";
        return std::nullopt;
    }
    if (space == std::string::npos || space + 1 >= line.size()) {
        expected = "'name value'";
        return std::nullopt;
    }
    return ConfigLine{name, line.substr(space + 1)};
}

ConfigStore::ConfigStore(Console& console) : console(console) {}

// State is cleared first, so a refused path leaves no file and a later save does nothing. A status
// error other than a missing file gives a type that is not regular, and the path is refused.
std::optional<std::string> ConfigStore::open(std::filesystem::path path) {
    file.reset();
    onDisk.clear();
    lines.clear();
    values.clear();
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        file = std::move(path);
        return std::nullopt;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        return fmt::format("{}: expected a regular file for the config", path.string());
    }
    try {
        onDisk = readBoundedFile(path);
    } catch (const InputError& refused) {
        return refused.what();
    }
    std::istringstream in(onDisk);
    read(in, path.string());
    file = std::move(path);
    return std::nullopt;
}

void ConfigStore::read(std::istream& in, const std::string& source) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The record keeps the text before the carriage return is dropped, so text() can write an
        // untouched line back byte for byte.
        Line kept{line, {}};
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && !line.starts_with("//")) {
            std::string expected;
            if (const auto entry = parseConfigLine(line, expected)) {
                values[entry->name] = entry->value;
                kept.name = entry->name;
            } else {
                console.error(fmt::format("{}:{}: expected {}, found '{}'; line ignored, kept in the file",
                                          echoed(source), number, expected, echoed(line)));
            }
        }
        lines.push_back(std::move(kept));
    }
}

std::optional<std::string> ConfigStore::saved(const std::string& name) const {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

void ConfigStore::remember(const std::string& name, const std::string& value) { values[name] = value; }

std::string ConfigStore::text() const {
    // A name set on several lines is read from its last; that line takes the value.
    std::map<std::string, std::size_t> lastLine;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].name.empty()) lastLine[lines[i].name] = i;
    }
    std::string out;
    if (lines.empty()) out.append(header).append("\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (!line.name.empty() && lastLine[line.name] == i) {
            out += line.name + ' ' + values.at(line.name);
            if (line.text.ends_with('\r')) out += '\r';
        } else {
            out += line.text;
        }
        out += '\n';
    }
    for (const auto& [name, value] : values) {
        if (!lastLine.contains(name)) out += name + ' ' + value + '\n';
    }
    return out;
}

bool ConfigStore::save(const AtomicWriteFault& fault) {
    if (!file) return true;
    const std::string contents = text();
    if (contents == onDisk) return true;
    if (const auto error = writeFileAtomically(*file, contents, fault)) {
        console.error(fmt::format("config not saved: {}; previous file left as it was", echoed(*error, 1000)));
        // Nothing here clears the flag, so saveFailed stays true after a later save succeeds.
        failedSave = true;
        return false;
    }
    onDisk = contents;
    return true;
}

}  // namespace simhost
