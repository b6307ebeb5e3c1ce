/*
 * Turns the paths given to simhost test into a sorted list of cases without duplicates, and picks
 * one machine's share of them. findSuiteCases takes a file path as a case and walks a folder
 * breadth-first, collecting each *.json that has its expected file beside it. It compares cases
 * and searched folders by real path, so each is taken once. parseShard reads K/N, and shardOf
 * keeps every N-th case starting from place K-1, so shards taken from the same sorted list split
 * it without overlap.
 */
#include "suite/suite_cases.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "input/echo.h"
#include "input/input_error.h"

namespace simhost {

// replace_extension swaps only the last extension, so a.b.json becomes a.b.expected.jsonl.
std::filesystem::path expectedFileOf(const std::filesystem::path& scenario) {
    std::filesystem::path expected = scenario;
    expected.replace_extension(".expected.jsonl");
    return expected;
}

namespace {

// Where a path really is, to tell one case given twice (./s, $PWD/s, s/../s, a link) from two.
std::filesystem::path realPathOf(const std::filesystem::path& path) {
    std::error_code error;
    // absolute then weakly_canonical resolves ., .. and links for the part of the path that
    // exists; on any error the plain absolute path is used instead.
    auto real = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? std::filesystem::absolute(path) : real;
}

}  // namespace

std::vector<SuiteCase> findSuiteCases(const std::vector<std::filesystem::path>& paths,
                                      std::vector<std::string>* skipped) {
    std::vector<SuiteCase> cases;
    std::vector<std::filesystem::path> real;  // of each case, in step with `cases`
    const auto add = [&](const std::filesystem::path& file) {
        auto where = realPathOf(file);
        // When a real path is already taken, the later spelling is dropped, so the first one
        // reached is the one kept.
        if (std::find(real.begin(), real.end(), where) != real.end()) return;
        real.push_back(std::move(where));
        cases.push_back(SuiteCase{file, expectedFileOf(file)});
    };
    const auto skip = [&](const std::filesystem::path& entry, std::string_view why) {
        if (skipped != nullptr) skipped->push_back(fmt::format("{}: skipped: {}", echoed(entry.string()), why));
    };
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            // A file named directly becomes a case without any check that its expected file
            // exists.
            add(path);
            continue;
        }
        if (!std::filesystem::is_directory(path, error)) {
            throw InputError(
                fmt::format("{}: expected a scenario file or a folder of them, found neither", echoed(path.string())));
        }
        // Folders reached through links are searched too, after the real ones, and each real folder
        // once (a link back up, or to a folder searched already, is passed over and named).
        std::vector<std::filesystem::path> searched;
        std::vector<std::filesystem::path> folders{path};
        std::vector<std::filesystem::path> links;
        while (!folders.empty() || !links.empty()) {
            std::filesystem::path folder;
            // A link is taken only when no plain folder is waiting, so folders found inside a
            // linked folder are searched before the next link.
            const bool viaLink = folders.empty();
            if (viaLink) {
                folder = links.front();
                links.erase(links.begin());
            } else {
                folder = folders.front();
                folders.erase(folders.begin());
            }
            auto where = realPathOf(folder);
            // The search is keyed by real path, so a link back into an ancestor ends here instead
            // of looping; only a revisit reached through a link is reported.
            if (std::find(searched.begin(), searched.end(), where) != searched.end()) {
                if (viaLink) skip(folder, "a link to a folder searched already");
                continue;
            }
            searched.push_back(std::move(where));
            std::vector<std::filesystem::directory_entry> entries;
            std::error_code listing;
            for (std::filesystem::directory_iterator it(folder, listing), end; !listing && it != end;
                 it.increment(listing)) {
                entries.push_back(*it);
            }
            if (listing) {
                skip(folder, "a folder that cannot be read: " + listing.message());
                continue;
            }
            // Sorting the listing fixes the queue order, and so which spelling of a duplicate
            // wins, whatever order the directory returns.
            std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.path() < y.path(); });
            for (const auto& entry : entries) {
                const std::filesystem::path& file = entry.path();
                std::error_code kind;
                if (entry.is_directory(kind)) {
                    (entry.is_symlink(kind) ? links : folders).push_back(file);
                    continue;
                }
                // Other files are passed over without a skipped line.
                if (file.extension() != ".json") continue;
                // is_regular_file follows links, so a .json link to a file counts as a case, while
                // a link that leads to nothing is named.
                if (!entry.is_regular_file(kind)) {
                    if (entry.is_symlink(kind)) skip(file, "a link that leads to no file");
                    continue;
                }
                if (std::filesystem::is_regular_file(expectedFileOf(file), kind)) {
                    add(file);
                } else {
                    skip(file, fmt::format("no {} beside it (simhost test {} --update-expect writes one)",
                                           expectedFileOf(file).filename().string(), file.string()));
                }
            }
        }
    }
    std::vector<std::size_t> order(cases.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The final sort is by the path as given, so cases found through several arguments interleave
    // in path order.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return cases[a].scenario < cases[b].scenario; });
    std::vector<SuiteCase> sorted;
    for (const std::size_t i : order) sorted.push_back(cases[i]);
    return sorted;
}

std::optional<Shard> parseShard(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    Shard shard;
    const char* end = text.data() + text.size();
    const auto [k, kError] = std::from_chars(text.data(), text.data() + slash, shard.index);
    const auto [n, nError] = std::from_chars(text.data() + slash + 1, end, shard.count);
    // Each number must take its whole side of the slash: in "2/5x" parsing stops before x, so n !=
    // end and the text is rejected, while "/5" fails on the empty K.
    if (kError != std::errc() || nError != std::errc() || k != text.data() + slash || n != end) return std::nullopt;
    if (shard.index < 1 || shard.count < 1 || shard.index > shard.count) return std::nullopt;
    return shard;
}

std::vector<SuiteCase> shardOf(const std::vector<SuiteCase>& cases, Shard shard) {
    std::vector<SuiteCase> mine;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Cases are dealt round-robin by their 0-based place: with 5 cases, shard 2/2 keeps places
        // 1 and 3, and shard 1/2 keeps 0, 2 and 4.
        if (i % shard.count == shard.index - 1) mine.push_back(cases[i]);
    }
    return mine;
}

}  // namespace simhost
