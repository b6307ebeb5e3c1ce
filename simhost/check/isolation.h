// Runs one conformance check in a child process with a deadline, so that a
// module that crashes or hangs is reported as such and the checker goes on.
#pragma once

#include <chrono>
#include <filesystem>

#include "check/conformance.h"

namespace simhost {

CheckResult runIsolated(const ConformanceCheck& check, const std::filesystem::path& module,
                        std::chrono::milliseconds timeout);
// In this process: an exception escaping the check is reported as a failure.
CheckResult runInProcess(const ConformanceCheck& check, const std::filesystem::path& module);

}  // namespace simhost
