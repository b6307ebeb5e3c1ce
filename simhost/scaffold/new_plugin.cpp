/*
 * Checks a plugin class name and writes a new plugin project from the built-in template, with
 * every template name swapped for the new one. pluginNameProblem refuses names that are not ASCII
 * class names, are capitals alone, clash with the SDK, ImGui or a CMake target, or would make
 * over-long variables. writeNewPlugin runs that check first, then takes a new or empty folder. It
 * rewrites each template file's path and text through replaced and adds ci.sh, then either keeps
 * every file or removes what it wrote.
 */
#include "scaffold/new_plugin.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "input/echo.h"
#include "output/exit_status.h"
#include "scaffold/plugin_template.h"
#include "scaffold/taken_names.h"

namespace simhost {

namespace {

// Every name of the template replaced in one pass, the first that matches at each place: what one
// replacement wrote is never matched again ("hello_" inside the "hello_world" of HelloWorld).
std::string replaced(const std::string& text, const std::vector<std::pair<std::string, std::string>>& names) {
    // The scan goes left to right. At each place the pairs are tried in list order, and the first
    // whose `from` starts there is copied as its `to` and skipped whole. List order therefore
    // decides between overlapping names, and replaced output is never scanned again.
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        bool matched = false;
        for (const auto& [from, to] : names) {
            if (text.compare(at, from.size(), from) == 0) {
                result += to;
                at += from.size();
                matched = true;
                break;
            }
        }
        // No name starts here, so this byte is copied as it is and the scan moves on by one.
        if (!matched) result += text[at++];
    }
    return result;
}

// Names a plugin class cannot take in a project that includes Dear ImGui beside the SDK: its
// namespace, and its types (ImVec2, ImFont...).
constexpr std::string_view imGuiNamespace = "ImGui";

// The longest suffix the template gives a variable name ("NAME_shown"), and the host's limit on one.
constexpr std::size_t variableSuffix = std::string_view("_shown").size();
// With the six characters of "_shown", a snake-case name may have at most 58 characters.
constexpr std::size_t variableNameLimit = 64;

constexpr const char* ciScript = R"script(#!/usr/bin/env bash
# This plugin's CI: build it against the kit, play its scenario against the expected draws and run
# its C++ tests (ctest runs both).
# A kit outside /usr: CMAKE_PREFIX_PATH=/where/the/kit/is ./ci.sh
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build
cmake --build build
ctest --test-dir build --output-on-failure --no-tests=error
)script";

}  // namespace

std::optional<std::string> pluginNameProblem(const std::string& name) {
    // ASCII only: std::isalnum may accept bytes from 0x80 up under some locales, so each byte is
    // also held below 0x80. The 64 bounds the class name; the snake-case bound comes later.
    const bool letters =
        !name.empty() && name.size() <= 64 && std::isupper(static_cast<unsigned char>(name[0])) &&
        std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80;
        });
    if (!letters) return "expected a class name: a capital letter, then letters and digits, at most 64 (SpeedReadout)";
    // At least one small letter is needed: "NULL" and "A1" are refused, "Abc" passes.
    if (std::none_of(name.begin(), name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); })) {
        return "expected a name with a small letter in it: names in capitals alone are taken for macros (NULL, EOF)";
    }
    // Refuses "ImGui" itself, or "Im" followed by a capital: "ImVec2" is refused, while "Image"
    // passes because its third letter is small.
    const bool imGuis = name == imGuiNamespace || (name.size() > 2 && name.starts_with("Im") &&
                                                   std::isupper(static_cast<unsigned char>(name[2])));
    const auto sdk = sdkDeclaredNames();
    if (imGuis || std::find(sdk.begin(), sdk.end(), name) != sdk.end()) {
        return "expected a name of its own: the plugin SDK or Dear ImGui has one by that name";
    }
    const std::string target = snakeCaseOf(name);
    // The check is on the snake-case target, not the class name: "Test" becomes "test" and is
    // refused.
    if (std::find(std::begin(cmakeReservedTargets), std::end(cmakeReservedTargets), target) !=
        std::end(cmakeReservedTargets)) {
        return fmt::format("expected a name of its own: its project's target, {}, is a name CMake keeps for itself",
                           target);
    }
    // An underscore before each inner capital makes the snake case longer: "SpeedReadout" (12)
    // gives "speed_readout" (13). So a name that passed the 64 above can still fail here.
    if (const std::size_t length = snakeCaseOf(name).size(); length + variableSuffix > variableNameLimit) {
        return fmt::format(
            "expected a shorter name: its variables ({}_shown) would pass the {} characters a "
            "variable name may have",
            snakeCaseOf(name), variableNameLimit);
    }
    return std::nullopt;
}

std::string snakeCaseOf(const std::string& name) {
    std::string snake;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // An underscore goes before every capital but the first, and capitals are lowered:
        // "HTTPCode" becomes "h_t_t_p_code". Digits pass through tolower unchanged.
        if (std::isupper(c) && i > 0) snake += '_';
        snake += static_cast<char>(std::tolower(c));
    }
    return snake;
}

int writeNewPlugin(const std::string& name, std::optional<std::filesystem::path> folder, std::ostream& out,
                   std::ostream& err) {
    if (const auto problem = pluginNameProblem(name)) {
        fmt::print(err, "new-plugin: '{}': {}\n", echoedName(name), *problem);
        return exitBadInput;
    }
    const std::string snake = snakeCaseOf(name);
    const std::filesystem::path into = folder.value_or(std::filesystem::path(snake));
    std::error_code error;
    // A path that is a file, or a folder with anything in it, is refused before anything is
    // written. A missing path or an empty folder is taken.
    if (std::filesystem::exists(into, error) &&
        (!std::filesystem::is_directory(into, error) || !std::filesystem::is_empty(into, error))) {
        fmt::print(err, "new-plugin: {}: expected a new or empty folder, found one in use; nothing written\n",
                   echoed(into.string()));
        return exitBadInput;
    }
    // Whether the folder is made here decides the cleanup after a failed write: either the whole
    // folder is removed, or only the listed files.
    const bool made = !std::filesystem::exists(into, error);
    std::filesystem::create_directories(into, error);
    if (error) {
        fmt::print(err, "new-plugin: {}: cannot make the folder: {}\n", echoed(into.string()), error.message());
        return exitOutputFailed;
    }
    // Longest first: "hello_overlay" before "hello_", "HelloOverlay" before "Hello overlay".
    const std::vector<std::pair<std::string, std::string>> names = {
        {"HelloOverlay", name},
        {"Hello overlay", name},
        {"hello_overlay", snake},
        {"hello.expected.jsonl", snake + ".expected.jsonl"},
        {"hello.json", snake + ".json"},
        {"hello_", snake + "_"},
        {"pluginsdk_add_scenario_suite(hello ", "pluginsdk_add_scenario_suite(" + snake + " "},
    };
    // Every path and text is worked out before the first write. A failure part-way can then remove
    // the whole list, paths not yet written included.
    std::vector<std::pair<std::filesystem::path, std::string>> files;
    for (const TemplateFile& file : pluginTemplate()) {
        files.emplace_back(into / replaced(std::string(file.name), names), replaced(std::string(file.text), names));
    }
    // ci.sh is not part of the template and takes no renaming; it is listed last, after the
    // template's files.
    files.emplace_back(into / "ci.sh", ciScript);
    for (const auto& [path, text] : files) {
        std::ofstream file(path, std::ios::binary);
        file << text;
        file.close();
        // close() comes before the check, so a failed flush counts as a failed write, not only a
        // failed open.
        if (!file) {
            fmt::print(err, "new-plugin: {}: cannot be written; nothing kept\n", echoed(path.string()));
            if (made) {
                std::filesystem::remove_all(into, error);
            } else {
                // In a folder that was there before, only the listed paths are removed, so nothing
                // else in it is touched.
                for (const auto& entry : files) std::filesystem::remove(entry.first, error);
            }
            return exitOutputFailed;
        }
    }
    // The execute bits are added to ci.sh's existing permissions so that it runs as ./ci.sh.
    std::filesystem::permissions(
        into / "ci.sh",
        std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add, error);
    // Lists the written file names, without their folder, joined by ", " in the order they were
    // written.
    fmt::print(out, "new plugin {} in {}: {}\n", name, terminalLine(into.string()),
               fmt::join(
                   [&] {
                       std::vector<std::string> written;
                       for (const auto& [path, text] : files) written.push_back(path.filename().string());
                       return written;
                   }(),
                   ", "));
    fmt::print(out, "build and test it: {}/ci.sh (with CMAKE_PREFIX_PATH set to a kit outside /usr)\n",
               terminalLine(into.string()));
    return exitSuccess;
}

}  // namespace simhost
