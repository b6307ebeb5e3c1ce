// Everything a `simhost run` writes besides its summary: the draw and console
// logs, the PNG frames and the contact sheet made from them, and the video.
// Nothing is written until prepare(), which the run calls once the scenario is
// read and the plugins loaded, and which finds an output that cannot be
// written before any file is touched.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backend/render_backend.h"
#include "backend/video_backend.h"
#include "canvas/recording_canvas.h"
#include "game/world.h"
#include "run/expected_draws.h"
#include "run/run_options.h"
#include "session/run_logs.h"

namespace simhost {

// Makes the folder and shows that it takes a file, before any output is opened: a folder that
// cannot take frames must not cost the user an existing log. The reason when it cannot.
std::optional<std::string> prepareFramesFolder(const std::filesystem::path& folder);
// frame_NNNNNN.png: the name of frame k's render in a frames folder.
std::string frameFileName(std::size_t frame);

// Which of `rendered` frames a contact sheet of at most `wanted` shows: evenly spread, first and last included.
std::vector<std::size_t> contactSheetPicks(std::size_t rendered, std::size_t wanted = 12);

class RunOutputs {
public:
    // `expectedDraws`: where `--update-expect` writes the run's draws as well.
    RunOutputs(const RunOptions& options, std::size_t frameCount, ScreenSize screen, double fps,
               std::optional<std::filesystem::path> expectedDraws);
    ~RunOutputs();

    RunLogs& logs() { return runLogs; }

    // The video's encoder loaded and its codec opened in a process of its own, when a video is
    // asked for; nothing is written. Before any plugin is loaded (the encoder's process is forked
    // from this one). False with the reason on `err`.
    bool openVideo(std::ostream& err);

    // The frames folder made and shown to take files, the contact sheet shown to be writable, the
    // renderer loaded if a picture or a video is asked for, the logs opened, the video begun. False
    // with the reason on `err`.
    bool prepare(std::ostream& err);
    // The renderer, after prepare(), when frames, a contact sheet, a video or a timeline are asked for.
    const RenderBackend* renderer() const { return render; }
    // Frame k's PNG, when it is one of those asked for. False with the reason on `err`.
    bool renderFrame(std::size_t k, double t, const World& world, const RecordingCanvas& canvas, std::ostream& err);
    // --difference pictures of the first frame whose draws differ: expected.png and drawn.png over
    // the frame's scene. False with the reason on `err`.
    bool pictureDifference(const World& world, const RecordingCanvas& canvas, const DifferingFrame& frame,
                           std::ostream& err);
    // Flushes the logs and finishes the frames, the video and the contact sheet, before any plugin
    // is unloaded (its onUnload may crash or end the process). False with the reason on `err`.
    bool finishRendered(std::ostream& out, std::ostream& err);
    // For a run that stopped: the frames and the video as far as they got, also before any plugin is
    // unloaded; no contact sheet. Failures here add nothing to the one that stopped the run.
    void stopRendered();

private:
    const RunOptions& options;
    std::size_t frameCount;
    RunLogs runLogs;
    std::vector<std::filesystem::path> rendered;
    std::vector<std::string> renderedLabels;
    ScreenSize screen;
    double fps;
    const RenderBackend* render = nullptr;
    std::unique_ptr<VideoFile> video;
    std::unique_ptr<FrameFiles> pngs;
};

}  // namespace simhost
