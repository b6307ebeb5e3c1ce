#include "check/check_command.h"

#include <cstdio>

#include <fmt/format.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include "check/conformance.h"
#include "check/isolation.h"
#include "crash/crash_report.h"
#include "input/echo.h"
#include "output/exit_status.h"

namespace simhost {

namespace {

// While active, standard output goes to standard error.
class StandardOutputToError {
public:
    explicit StandardOutputToError(bool active) {
        if (!active) return;
        std::fflush(stdout);
        saved = ::dup(1);
        if (saved >= 0) ::dup2(2, 1);
    }
    StandardOutputToError(const StandardOutputToError&) = delete;
    StandardOutputToError& operator=(const StandardOutputToError&) = delete;
    ~StandardOutputToError() { restore(); }

    void restore() {
        if (saved < 0) return;
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        saved = -1;
    }

private:
    int saved = -1;
};

}  // namespace

int runChecks(const std::filesystem::path& module, const CheckOptions& options, std::ostream& out, std::ostream& err) {
    const auto& checks = conformanceChecks();
    if (options.only) {
        bool known = false;
        for (const auto& check : checks) known = known || options.only == check.name;
        if (!known) {
            std::string names;
            for (const auto& check : checks) names += (names.empty() ? "" : ", ") + std::string(check.name);
            fmt::print(err, "--only: expected one of {}, found '{}'\n", names, echoed(*options.only));
            return exitBadInput;
        }
    }
    nlohmann::ordered_json results = nlohmann::ordered_json::array();
    bool allGood = true;
    // In this process the module prints where the report goes; keep its output off a JSON report.
    StandardOutputToError moduleOutputAside(options.json && options.inProcess);
    // A crash in this process ends the run: it says at least which plugin and which call.
    if (options.inProcess) reportPluginCrashes();
    for (const auto& check : checks) {
        if (options.only && options.only != check.name) continue;
        CheckResult result =
            options.inProcess ? runInProcess(check, module) : runIsolated(check, module, options.timeout);
        // A hook the host never fires is legal for a plugin written for the game: a warning, unless asked.
        if (options.strictHooks && result.status == Verdict::Passed && result.unfiredHooks) {
            result.status = Verdict::Failed;
        }
        allGood = allGood && (result.status == Verdict::Passed || result.status == Verdict::Skipped);
        if (options.json) {
            results.push_back({{"name", check.name}, {"status", checkWord(result.status)}, {"reason", result.reason}});
        } else {
            fmt::print(out, "{:<8} {:<20} {}\n", checkWord(result.status), check.name, terminalLine(result.reason));
        }
    }
    moduleOutputAside.restore();
    if (options.json) {
        // Reasons carry what the module printed, which need not be UTF-8.
        out << nlohmann::ordered_json{{"module", module.string()}, {"results", results}}.dump(
                   2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << '\n';
    }
    return allGood ? exitSuccess : exitChecksFailed;
}

}  // namespace simhost
