// The cases of a suite: scenario files with their expected draws beside them
// (NAME.json and NAME.expected.jsonl), found under the paths given, in path
// order, and the share of them one machine of a CI matrix runs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace simhost {

struct SuiteCase {
    std::filesystem::path scenario;
    std::filesystem::path expected;  // NAME.expected.jsonl beside the scenario
};

// A PATH that is a file is a case of its own, its expected draws needed or not; a folder is
// searched for every *.json with an expected file beside it, through links to folders as well.
// Each case once, however many ways it was reached (by its real path). What the search passed
// over (a folder it cannot read, a link to a folder searched already, a link to nothing) goes to
// `skipped`, a line each. Throws InputError for a path that is neither file nor folder.
std::vector<SuiteCase> findSuiteCases(const std::vector<std::filesystem::path>& paths,
                                      std::vector<std::string>* skipped = nullptr);
std::filesystem::path expectedFileOf(const std::filesystem::path& scenario);

struct Shard {
    std::size_t index = 1;  // from 1
    std::size_t count = 1;
};
// "K/N" with 1 <= K <= N, or why not.
std::optional<Shard> parseShard(const std::string& text);
// The cases whose place in the list is K-1 modulo N: the shards of a suite together run each once.
std::vector<SuiteCase> shardOf(const std::vector<SuiteCase>& cases, Shard shard);

}  // namespace simhost
