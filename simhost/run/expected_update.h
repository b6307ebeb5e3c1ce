// `run --update-expect`: the run's draws become the new expected file only
// once the run has succeeded. They are written to a temporary of their own
// beside the file the path leads to (a symbolic link is followed and kept),
// so that a failed or crashed run never costs the expected draws checked in
// before; a temporary a crashed run left is removed by the next run.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace simhost {

class ExpectedUpdate {
public:
    explicit ExpectedUpdate(std::filesystem::path expected);
    ExpectedUpdate(const ExpectedUpdate&) = delete;
    ExpectedUpdate& operator=(const ExpectedUpdate&) = delete;
    ~ExpectedUpdate();  // removes the temporary unless it replaced the file

    // Why the file cannot be replaced: it exists and is not a regular file, or is read-only. Nothing
    // is touched when it cannot.
    std::optional<std::string> refusal() const;
    // Makes the temporary the draws go to. The reason when it cannot be made.
    std::optional<std::string> begin();
    const std::filesystem::path& temporary() const { return temporaryPath; }
    // Renames the temporary over the file. The reason when it cannot.
    std::optional<std::string> commit();

private:
    std::filesystem::path expected;
    std::filesystem::path target;  // where `expected` leads
    std::filesystem::path temporaryPath;
};

// The new expected draws replace the old only after a run that succeeded (then "expected draws
// written: FILE" on `out`); otherwise the temporary goes, said on `err`. The status to exit with:
// `status`, or 4 when the file could not be replaced.
int replaceExpected(ExpectedUpdate& update, const std::filesystem::path& expected, bool succeeded, int status,
                    std::ostream& out, std::ostream& err);

}  // namespace simhost
