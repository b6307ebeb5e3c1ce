/*
 * Finds the first two paths that are one file, so that a run can be refused before anything is
 * written. sameFile compares existing paths by file identity, and paths not yet made by their
 * normalised absolute form. insideFrames compares a frame-named file's folder with the frames
 * folder in the same way. findCollision tries each output against later outputs, then the standard
 * streams, then the inputs, and last every file against the frames folder.
 */
#include "output/output_paths.h"

#include <fmt/format.h>

namespace simhost {

namespace {

// Devices and pipes (/dev/null, /dev/stdout on a terminal) may take any number of writers.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    const bool aExists = std::filesystem::exists(a, error);
    const bool bExists = std::filesystem::exists(b, error);
    if (aExists && bExists) {
        // Only a regular file counts as shared, so two outputs on /dev/null, or on a terminal,
        // never collide.
        return std::filesystem::is_regular_file(a, error) && std::filesystem::equivalent(a, b, error) && !error;
    }
    // One exists and the other does not, so they cannot be one file.
    if (aExists != bExists) return false;
    // Neither exists yet, so the paths are compared after resolving symbolic links and dot
    // components: "out/../a.log" and "a.log" match.
    return std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error) ==
           std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
}

bool isFrameName(const std::string& name) {
    // Exactly "frame_", six digits and ".png", 16 characters in all, as in "frame_000042.png".
    if (name.size() != 16 || !name.starts_with("frame_") || !name.ends_with(".png")) return false;
    for (std::size_t i = 6; i < 12; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

bool insideFrames(const std::filesystem::path& file, const std::filesystem::path& framesDir) {
    if (!isFrameName(file.filename().string())) return false;
    std::error_code error;
    // The folder the file would sit in, compared with the frames folder the same way sameFile
    // compares files.
    const auto folder = std::filesystem::absolute(file, error).parent_path();
    if (std::filesystem::exists(folder, error) && std::filesystem::exists(framesDir, error)) {
        return std::filesystem::equivalent(folder, framesDir, error) && !error;
    }
    return std::filesystem::weakly_canonical(folder, error) ==
           std::filesystem::weakly_canonical(std::filesystem::absolute(framesDir, error), error);
}

}  // namespace

std::optional<std::string> findCollision(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs,
                                         const std::optional<std::filesystem::path>& framesDir) {
    // Where the summary and the messages go; the two may well be one file with each other.
    std::vector<NamedFile> streams;
#if defined(__linux__)
    // These links lead to whatever the process's standard output and error are, so a log that is
    // also the file the shell redirected them to is caught; elsewhere the list stays empty and the
    // streams are not checked.
    streams = {{"standard output", "/proc/self/fd/1"}, {"standard error", "/proc/self/fd/2"}};
#endif
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& output = outputs[i];
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (sameFile(output.path, outputs[j].path)) {
                return fmt::format("{} and {} are one file, {}: expected a file of its own for each output",
                                   output.role, outputs[j].role, output.path.string());
            }
        }
        for (const NamedFile& stream : streams) {
            if (sameFile(output.path, stream.path)) {
                return fmt::format("{} is {}, {}: expected a file of its own for each output", output.role, stream.role,
                                   output.path.string());
            }
        }
        for (const NamedFile& input : inputs) {
            if (sameFile(output.path, input.path)) {
                return fmt::format("{} is {}, {}: expected an output that does not overwrite an input", output.role,
                                   input.role, output.path.string());
            }
        }
    }
    if (framesDir) {
        // An input with a frame's name in the frames folder would be overwritten too, so both
        // lists are checked.
        for (const auto* group : {&outputs, &inputs}) {
            for (const NamedFile& file : *group) {
                if (insideFrames(file.path, *framesDir)) {
                    return fmt::format(
                        "{}, {}, would be overwritten by a rendered frame: expected a file outside "
                        "--frames or under another name",
                        file.role, file.path.string());
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace simhost
