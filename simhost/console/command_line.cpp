/*
 * Splits, quotes and runs console lines. executeCommand takes a variable name optionally followed
 * by a value, then prints the variable, assigns the value, or logs an error that suggests the
 * closest known name. commandWords splits a line at blanks, reading double-quoted words with their
 * backslash escapes removed, and commandWord quotes a word so that commandWords reads it back
 * unchanged.
 */
#include "console/command_line.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "input/echo.h"

namespace simhost {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

namespace {

// The quoted word starting at `line[at]` (a quote), unescaped; `at` ends past its closing quote (or
// at the line's end, when it has none). Whether it was closed.
bool readQuoted(std::string_view line, std::size_t& at, std::string& word) {
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        // Only a quote or a backslash is escaped; a backslash before any other character stays in
        // the word.
        if (c == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) ++at;
        word += line[at];
    }
    // Unclosed: at is the line's size and word holds everything after the opening quote.
    return false;
}

constexpr std::string_view blanks = " \t\r\n";

}  // namespace

std::vector<std::string> commandWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = line.find_first_not_of(blanks);
    while (at != std::string_view::npos && at < line.size()) {
        std::string word;
        if (line[at] == '"') {
            readQuoted(line, at, word);
        } else {
            // find_first_of gives npos for the last word; min turns it into the line's end.
            const std::size_t end = std::min(line.find_first_of(blanks, at), line.size());
            word = line.substr(at, end - at);
            at = end;
        }
        words.push_back(std::move(word));
        at = line.find_first_not_of(blanks, at);
    }
    return words;
}

std::string commandWord(std::string_view text) {
    // Empty text is quoted too, so it stays a word: it becomes a pair of quotes, and a b becomes
    // "a b".
    if (!text.empty() && text.find_first_of(" \t\r\n\"\\") == std::string_view::npos) return std::string(text);
    std::string word = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') word += '\\';
        word += c;
    }
    return word + "\"";
}

std::optional<std::string> nearestName(std::string_view name, std::span<const std::string> known) {
    // Edits with swaps of neighbours (optimal string alignment), on at most 64 letters a side.
    const auto distance = [](std::string_view a, std::string_view b) {
        std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            for (std::size_t j = 1; j <= b.size(); ++j) {
                d[i][j] =
                    std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
                // Swapping neighbours costs one edit: 'ab' to 'ba' is 1, not 2.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
                }
            }
        }
        return d[a.size()][b.size()];
    };
    // Each comparison fills an (a+1) by (b+1) table, so names over 64 letters are not compared.
    if (name.size() > 64) return std::nullopt;
    std::optional<std::string> nearest;
    // Only fewer than min(3, half the name rounded up) edits count: 'fov' accepts only distance 1,
    // and a one-letter name never gets a suggestion.
    std::size_t best = std::min<std::size_t>(3, (name.size() + 1) / 2);
    for (const std::string& candidate : known) {
        // Ties keep the earlier entry of known, as only a strictly smaller distance replaces it.
        if (candidate.size() > 64 || candidate == name) continue;
        if (const std::size_t edits = distance(name, candidate); edits < best) {
            best = edits;
            nearest = candidate;
        }
    }
    return nearest;
}

bool executeCommand(std::string_view command, CVarRegistry& registry, Console& console,
                    std::span<const std::string> commands) {
    const std::string_view line = trim(command);
    if (line.empty()) return true;
    const auto space = line.find_first_of(" \t");
    const std::string name(line.substr(0, space));
    const auto variable = registry.find(name);
    if (!variable) {
        // The caller's commands are only suggested here; this function runs variables alone.
        std::vector<std::string> known = registry.names();
        known.insert(known.end(), commands.begin(), commands.end());
        const auto nearest = nearestName(name, known);
        console.error(fmt::format("unknown command or variable '{}' in '{}'{}", echoedName(name), echoed(line),
                                  nearest ? fmt::format("; did you mean '{}'?", *nearest) : std::string()));
        return false;
    }
    if (space == std::string_view::npos) {
        console.log(fmt::format("{} = {}", name, echoed(variable->text())));
        return true;
    }
    // Never empty: the line was trimmed, so a blank is followed by non-blank text, which makes
    // front() valid.
    std::string value(trim(line.substr(space)));
    // A quoted value must be one closed text with nothing after it: name "a b" assigns a b, while
    // name "a" x is refused and the value kept.
    if (value.front() == '"') {
        std::string word;
        std::size_t at = 0;
        const bool closed = readQuoted(value, at, word);
        if (!closed || at != value.size()) {
            console.error(fmt::format(
                "{}: expected one value: the rest of the line, or one text in double quotes "
                "({}), found '{}'; value kept at {}",
                name, closed ? "nothing after its closing quote" : "closed", echoed(value), echoed(variable->text())));
            return false;
        }
        value = std::move(word);
    }
    // assign gives a description of what it expected when it refuses the text, and nothing when it
    // takes it.
    if (const auto expected = variable->assign(value)) {
        console.error(fmt::format("{}: expected {}, found '{}'; value kept at {}", name, *expected, echoed(value),
                                  echoed(variable->text())));
        return false;
    }
    return true;
}

}  // namespace simhost
