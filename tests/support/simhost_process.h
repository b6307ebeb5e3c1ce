// simhost run as a user runs it: a child process in a folder of the test's,
// under a deadline, with its output and its exit status.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

struct SimhostOutcome {
    int status;  // the exit status; 128 + N when the process died of signal N
    std::string out;
    std::string err;
};

// A path as one shell word.
std::string quoted(const std::filesystem::path& path);

// Runs `simhost ARGUMENTS` in `folder` (words quoted by the caller) under a 60 s deadline, with
// `environment` before it (e.g. "env -u DISPLAY" or "xvfb-run -a"); its output goes to files there.
SimhostOutcome runSimhost(const std::filesystem::path& folder, const std::string& arguments,
                          const std::string& environment = "");

}  // namespace testsupport
