#include "suite/suite_cases.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "input/echo.h"
#include "input/input_error.h"

namespace simhost {

std::filesystem::path expectedFileOf(const std::filesystem::path& scenario) {
    std::filesystem::path expected = scenario;
    expected.replace_extension(".expected.jsonl");
    return expected;
}

std::vector<SuiteCase> findSuiteCases(const std::vector<std::filesystem::path>& paths) {
    std::vector<SuiteCase> cases;
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            cases.push_back(SuiteCase{path, expectedFileOf(path)});
            continue;
        }
        if (!std::filesystem::is_directory(path, error)) {
            throw InputError(
                fmt::format("{}: expected a scenario file or a folder of them, found neither", echoed(path.string())));
        }
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path, std::filesystem::directory_options::skip_permission_denied, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::filesystem::path& file = it->path();
            if (file.extension() != ".json" || !it->is_regular_file(error)) continue;
            if (std::filesystem::is_regular_file(expectedFileOf(file), error)) {
                cases.push_back(SuiteCase{file, expectedFileOf(file)});
            }
        }
    }
    std::sort(cases.begin(), cases.end(),
              [](const SuiteCase& a, const SuiteCase& b) { return a.scenario < b.scenario; });
    cases.erase(std::unique(cases.begin(), cases.end(),
                            [](const SuiteCase& a, const SuiteCase& b) { return a.scenario == b.scenario; }),
                cases.end());
    return cases;
}

std::optional<Shard> parseShard(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    Shard shard;
    const char* end = text.data() + text.size();
    const auto [k, kError] = std::from_chars(text.data(), text.data() + slash, shard.index);
    const auto [n, nError] = std::from_chars(text.data() + slash + 1, end, shard.count);
    if (kError != std::errc() || nError != std::errc() || k != text.data() + slash || n != end) return std::nullopt;
    if (shard.index < 1 || shard.count < 1 || shard.index > shard.count) return std::nullopt;
    return shard;
}

std::vector<SuiteCase> shardOf(const std::vector<SuiteCase>& cases, Shard shard) {
    std::vector<SuiteCase> mine;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (i % shard.count == shard.index - 1) mine.push_back(cases[i]);
    }
    return mine;
}

}  // namespace simhost
