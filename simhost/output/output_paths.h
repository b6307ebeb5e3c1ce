// Outputs that would land on each other or on an input: the same file given
// as two logs, a log over the scenario or the config, a log inside the frames
// folder under a frame's name. Found before anything is written, so such a run
// is refused instead of tearing the files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace simhost {

struct NamedFile {
    std::string role;  // the option or input that gives it: "--draw-log", "the scenario"
    std::filesystem::path path;
};

// One line naming the two roles and the file, for the first pair that is one file.
// `framesDir` is where files named frame_NNNNNN.png will be written. Standard output and
// error count as outputs where they are files, so a log is never the file the summary goes to.
std::optional<std::string> findCollision(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs,
                                         const std::optional<std::filesystem::path>& framesDir);

}  // namespace simhost
