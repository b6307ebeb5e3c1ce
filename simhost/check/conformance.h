// The plugin conformance checks of `simhost check`: each has a stable
// kebab-case name and judges one promise a module makes to its host.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "process/verdict.h"

namespace simhost {

struct CheckResult {
    Verdict status;
    std::string reason;         // one line
    bool unfiredHooks = false;  // the module hooks a function this host never fires (a warning unless asked)
};

struct ConformanceCheck {
    const char* name;
    const char* description;
    std::function<CheckResult(const std::filesystem::path& module)> run;
};

const std::vector<ConformanceCheck>& conformanceChecks();

}  // namespace simhost
