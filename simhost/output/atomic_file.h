// Whole-file replacement that never leaves a half-written file behind: the
// contents go to a temporary file of its own beside the target (so that two
// writers never share one), are flushed to disk, and only then renamed over
// it; the last rename wins and a reader always sees one whole file.
//
// What is replaced is the file a path leads to: a symbolic link is followed
// and kept, the file's permissions are kept, and a file the user made
// read-only, or something that is not a regular file, is never replaced.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace simhost {

// Steps a test can make fail, to show the previous file survives each.
enum class AtomicWriteStep { Open, Write, Sync, Rename };
using AtomicWriteFault = std::function<bool(AtomicWriteStep)>;  // true: fail this step

// Returns an error description, or nothing on success.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, const std::string& contents,
                                               const AtomicWriteFault& fault = {});

// The file a path leads to, through any symbolic links (which need not lead anywhere yet).
std::filesystem::path followLinks(const std::filesystem::path& path);

// Why `target` must not be replaced: it exists and is not a regular file, or it is read-only.
std::optional<std::string> replacementRefusal(const std::filesystem::path& target);

// A new, empty file beside `target`, open for writing, under a name no other writer has and no
// user passes, that says which process made it: "TARGET.tmp.PID.XXXXXX". A null `file` (with
// errno set) when none could be made.
struct TemporaryFile {
    std::FILE* file = nullptr;
    std::filesystem::path path;
};
TemporaryFile createTemporaryBeside(const std::filesystem::path& target);
// Removes the temporaries beside `target` left by processes that have ended (a crash mid-write).
void removeStaleTemporaries(const std::filesystem::path& target);

}  // namespace simhost
