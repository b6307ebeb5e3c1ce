#include "check/check_command.h"

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include "check/conformance.h"
#include "check/isolation.h"
#include "input/echo.h"

namespace simhost {

int runChecks(const std::filesystem::path& module, const CheckOptions& options, std::ostream& out, std::ostream& err) {
    const auto& checks = conformanceChecks();
    if (options.only) {
        bool known = false;
        for (const auto& check : checks) known = known || options.only == check.name;
        if (!known) {
            std::string names;
            for (const auto& check : checks) names += (names.empty() ? "" : ", ") + std::string(check.name);
            fmt::print(err, "--only: expected one of {}, found '{}'\n", names, echoed(*options.only));
            return 2;
        }
    }
    nlohmann::ordered_json results = nlohmann::ordered_json::array();
    bool allGood = true;
    for (const auto& check : checks) {
        if (options.only && options.only != check.name) continue;
        const CheckResult result =
            options.inProcess ? runInProcess(check, module) : runIsolated(check, module, options.timeout);
        allGood = allGood && (result.status == CheckStatus::Passed || result.status == CheckStatus::Skipped);
        if (options.json) {
            results.push_back({{"name", check.name}, {"status", statusName(result.status)}, {"reason", result.reason}});
        } else {
            fmt::print(out, "{:<8} {:<20} {}\n", statusName(result.status), check.name, result.reason);
        }
    }
    if (options.json) {
        // Reasons carry what the module printed, which need not be UTF-8.
        out << nlohmann::ordered_json{{"module", module.string()}, {"results", results}}.dump(
                   2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << '\n';
    }
    return allGood ? 0 : 1;
}

}  // namespace simhost
