/*
 * Runs simhost as a shell child process. It cds into the folder, applies a 60 s timeout and sends
 * stdout and stderr to out.txt and err.txt there, then reads both back.
 */
#include "support/simhost_process.h"

#include <cstdlib>

#include <sys/wait.h>

#include "support/padwatch_host.h"

namespace testsupport {

std::string quoted(const std::filesystem::path& path) {
    std::string word = "'";
    // Each quote becomes '\'': for example, it's gives 'it'\''s', which the shell reads back as
    // one word.
    for (const char c : path.string()) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

SimhostOutcome runSimhost(const std::filesystem::path& folder, const std::string& arguments,
                          const std::string& environment) {
    const std::string command = "cd " + quoted(folder) + " && " + environment + " timeout 60 " +
                                quoted(SIMHOST_EXECUTABLE) + " " + arguments + " >" + quoted(folder / "out.txt") +
                                " 2>" + quoted(folder / "err.txt");
    const int raw = std::system(command.c_str());
    // -1 only when the shell itself did not exit normally.
    return SimhostOutcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(folder / "out.txt"),
                          readText(folder / "err.txt")};
}

}  // namespace testsupport
