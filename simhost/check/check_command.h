// `simhost check MODULE`: runs the conformance checks and reports each as
// passed, failed, skipped, crashed or timeout with a one-line reason.
// Exit status 1 when any check is neither passed nor skipped, 2 for bad arguments.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace simhost {

struct CheckOptions {
    bool json = false;
    std::optional<std::string> only;
    bool inProcess = false;
    std::chrono::milliseconds timeout{10000};
    bool strictHooks = false;  // a hook on a function the host never fires fails load-with-game
};

int runChecks(const std::filesystem::path& module, const CheckOptions& options, std::ostream& out, std::ostream& err);

}  // namespace simhost
