// A suite's results as JUnit XML (testsuites, testsuite, testcase, failure),
// the form CI systems read test results in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "process/verdict.h"

namespace simhost {

struct CaseOutcome {
    std::string name;  // the scenario's path
    Verdict verdict;   // passed, failed, crashed, timeout or error
    double seconds = 0.0;
    std::string reason;  // why it did not pass, in one line
    std::string detail;  // what the case printed: its start and its end
};

// Why the report could not be written, or nothing.
std::optional<std::string> writeJunitReport(const std::filesystem::path& file, const std::vector<CaseOutcome>& cases);

}  // namespace simhost
