#include "console/config_store.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace simhost {

namespace {

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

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

void ConfigStore::open(std::filesystem::path path) {
    file = std::move(path);
    values.clear();
    std::ifstream in(*file);
    if (in) read(in, file->string());
}

void ConfigStore::read(std::istream& in, const std::string& source) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.starts_with("//")) continue;
        std::string expected;
        const auto entry = parseConfigLine(line, expected);
        if (!entry) {
            console.error(fmt::format("{}:{}: expected {}, found '{}'; line skipped", source, number, expected, line));
            continue;
        }
        values[entry->name] = entry->value;
    }
}

std::optional<std::string> ConfigStore::saved(const std::string& name) const {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

void ConfigStore::remember(const std::string& name, const std::string& value) { values[name] = value; }

bool ConfigStore::save(const AtomicWriteFault& fault) {
    if (!file) return true;
    std::ostringstream out;
    out << "// simhost config: one 'name value' line per saved console variable\n";
    for (const auto& [name, value] : values) out << name << ' ' << value << '\n';
    if (const auto error = writeFileAtomically(*file, out.str(), fault)) {
        console.error(fmt::format("config not saved: {}; previous file left as it was", *error));
        return false;
    }
    return true;
}

}  // namespace simhost
