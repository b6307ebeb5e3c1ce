// `simhost test [PATH...]`: a suite of scenarios, each held against the
// expected draws beside it, each in a child process of its own (forked from
// this one, loading its plugins afresh), N at a time. A crash or a hang fails
// that case, not the suite. One line per case, the first difference of each
// failure, a closing count; exit 0 when every case passes, 3 when any fails.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace simhost {

struct SuiteOptions {
    std::vector<std::filesystem::path> paths;
    std::vector<std::filesystem::path> plugins;  // instead of each scenario's own
    std::size_t jobs = 0;                        // 0: one per core
    std::chrono::milliseconds timeout{60000};    // a case's whole run
    bool strict = false;
    bool updateExpect = false;
    std::optional<std::string> shard;  // "K/N"
    std::optional<std::filesystem::path> junit;
    std::optional<std::filesystem::path> report;  // a folder for index.html
};

int runSuite(const SuiteOptions& options, std::ostream& out, std::ostream& err);

}  // namespace simhost
