// Whole-file replacement that never leaves a half-written file behind: the
// contents go to a temporary file beside the target, are flushed to disk, and
// only then renamed over it.
#pragma once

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

}  // namespace simhost
