/*
 * Writes a run's outputs besides its summary. The constructor only records the options and sizes.
 * openVideo starts the encoder, and prepare loads the renderer and checks every file output before
 * the logs are opened. renderFrame sends each frame to the video and the chosen frames to PNG
 * files, and finishRendered or stopRendered closes them. The paths and labels of the PNGs written
 * are kept so the contact sheet can be built from them at the end.
 */
#include "run/run_outputs.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "backend/video_process.h"
#include "input/echo.h"

namespace simhost {

// Creates the folder, then writes and removes an empty probe file there. Only whether the probe
// could be opened decides the result; a failed removal is not reported.
std::optional<std::string> prepareFramesFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fmt::format("{}: cannot create the frames folder: {}", folder.string(), error.message());
    const auto probe = folder / ".simhost-write-test";
    const bool writable = static_cast<bool>(std::ofstream(probe));
    std::filesystem::remove(probe, error);
    if (!writable) return fmt::format("{}: frames cannot be written into this folder", folder.string());
    return std::nullopt;
}

// Zero-padded to six digits: frame 7 is frame_000007.png.
std::string frameFileName(std::size_t frame) { return fmt::format("frame_{:06}.png", frame); }

namespace {

// Redraws a 40-character bar over the current stderr line: 10 of 40 done gives 10 '#' and 25%. The
// call for the last frame ends the line.
void showProgress(std::size_t done, std::size_t total) {
    constexpr int width = 40;
    const int filled = static_cast<int>(width * done / total);
    fmt::print(stderr, "\r[{:#<{}}{:<{}}] {:3}% frame {}/{}", "", filled, "", width - filled, 100 * done / total, done,
               total);
    if (done == total) fmt::print(stderr, "\n");
}

}  // namespace

std::vector<std::size_t> contactSheetPicks(std::size_t rendered, std::size_t wanted) {
    const std::size_t count = std::min(wanted, rendered);
    std::vector<std::size_t> picks;
    // Evenly spaced indexes, rounded down: 100 rendered and 12 wanted give 0, 9, 18, ..., 99. One
    // rendered gives 0, and none gives an empty list.
    for (std::size_t i = 0; i < count; ++i) picks.push_back(count == 1 ? 0 : i * (rendered - 1) / (count - 1));
    return picks;
}

// Only `options` is held by reference, so the caller's RunOptions must outlive this object.
RunOutputs::RunOutputs(const RunOptions& options, std::size_t frameCount, ScreenSize screen, double fps,
                       std::optional<std::filesystem::path> expectedDraws)
    : options(options),
      frameCount(frameCount),
      runLogs(options.drawLog, options.consoleLog, std::move(expectedDraws)),
      screen(screen),
      fps(fps) {}

RunOutputs::~RunOutputs() = default;

namespace {

// True, with the reason said on `err`, when a step failed.
bool said(const std::optional<std::string>& error, std::ostream& err) {
    if (error) fmt::print(err, "{}\n", terminalLine(*error));
    return error.has_value();
}

// Outputs written at the end are found unwritable before the run rather than after it.
bool probed(const std::optional<std::filesystem::path>& file, std::ostream& err) {
    return !file || !said(unwritableReason(*file), err);
}

}  // namespace

bool RunOutputs::openVideo(std::ostream& err) {
    if (!options.video) return true;
    std::string error;
    if (const VideoBackend* encoder = videoBackend(error)) {
        video = openVideoInChild(*encoder, *options.video, screen.width, screen.height, fps,
                                 VideoQuality{options.videoQuality}, error);
    }
    // error holds the reason from whichever of videoBackend and openVideoInChild failed.
    if (!video) fmt::print(err, "{}\n", terminalLine(error));
    return video != nullptr;
}

bool RunOutputs::prepare(std::ostream& err) {
    // The renderer first: without its library nothing is made, not even the frames folder.
    if (options.framesDir || options.contactSheet || options.video || options.timeline || options.differencePictures) {
        std::string error;
        render = renderBackend(error);
        if (!render) {
            fmt::print(err, "{}\n", terminalLine(error));
            return false;
        }
    }
    if (options.framesDir) {
        if (said(prepareFramesFolder(*options.framesDir), err)) return false;
    }
    if (!probed(options.contactSheet, err) || !probed(options.timeline, err) || !probed(options.video, err)) {
        return false;
    }
    // Every output is known to open before any is emptied.
    if (!runLogs.open(err)) return false;
    if (video) {
        // video is set only by openVideo(); writing to it starts here, after every other check has
        // passed.
        if (said(video->begin(), err)) return false;
    }
    return true;
}

bool RunOutputs::renderFrame(std::size_t k, double t, const World& world, const RecordingCanvas& canvas,
                             std::ostream& err) {
    // With --every 5, frames 0, 5, 10 and so on become PNGs, while the video takes every frame.
    const bool png = options.framesDir && k % options.every == 0;
    if (!png && !video) return true;
    FrameImage image = render->renderFrame(world, canvas);
    if (video && !video->add(viewOf(image))) {
        fmt::print(err, "{}\n", terminalLine(video->finish().value_or("the video could not be encoded")));
        return false;
    }
    if (png) {
        const auto file = *options.framesDir / frameFileName(k);
        // The PNG writer is made on the first PNG frame.
        if (!pngs) pngs = render->frameFiles();
        if (said(pngs->add(std::move(image), file), err)) return false;
        // Kept for the contact sheet, with the frame's time as its label.
        rendered.push_back(file);
        renderedLabels.push_back(fmt::format("t = {:.2f} s", t));
    }
    if (!png) return true;
    // Progress is shown only on PNG frames, about every hundredth of the run: with 250 frames,
    // every second one. It is also shown on the last frame when that frame is a PNG.
    if (options.progress && (k % std::max<std::size_t>(1, frameCount / 100) == 0 || k + 1 == frameCount)) {
        showProgress(k + 1, frameCount);
    }
    return true;
}

bool RunOutputs::pictureDifference(const World& world, const RecordingCanvas& canvas, const DifferingFrame& frame,
                                   std::ostream& err) {
    // Uses the renderer that prepare() loaded, since a difference folder is among the outputs that
    // make prepare() load it.
    const std::filesystem::path& folder = *options.differencePictures;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        fmt::print(err, "{}: cannot create the folder: {}\n", terminalLine(folder.string()), error.message());
        return false;
    }
    // expected.png is written first; if that fails, drawn.png is not attempted.
    return !said(render->writePng(render->renderDraws(world, canvas, frame.expected, frame.expectedDiffers),
                                  folder / "expected.png"),
                 err) &&
           !said(render->writePng(render->renderDraws(world, canvas, frame.drawn, frame.drawnDiffers),
                                  folder / "drawn.png"),
                 err);
}

// Results are ignored: the failure that stopped the run is the one reported.
void RunOutputs::stopRendered() {
    if (pngs) pngs->finish();
    if (video) video->finish();
}

bool RunOutputs::finishRendered(std::ostream& out, std::ostream& err) {
    if (!runLogs.flush(err)) return false;
    // Every frame on disk before the contact sheet is made from them.
    if (pngs) {
        if (said(pngs->finish(), err)) return false;
    }
    if (video) {
        if (said(video->finish(), err)) return false;
        fmt::print(out, "video: {} ({} frames at {:g} fps)\n", terminalLine(options.video->string()), frameCount, fps);
    }
    // The bar ends its line at the last frame, rendered or not.
    if (options.progress && options.framesDir && (frameCount - 1) % options.every != 0) {
        showProgress(frameCount, frameCount);
    }
    if (options.contactSheet) {
        std::vector<std::filesystem::path> picked;
        std::vector<std::string> labels;
        // contactSheetPicks is given the number of PNGs written, so each pick indexes rendered and
        // renderedLabels alike.
        for (const std::size_t index : contactSheetPicks(rendered.size())) {
            picked.push_back(rendered[index]);
            labels.push_back(renderedLabels[index]);
        }
        if (said(render->writeContactSheet(picked, labels, 4, *options.contactSheet), err)) return false;
        fmt::print(out, "contact sheet: {}\n", terminalLine(options.contactSheet->string()));
    }
    return true;
}

}  // namespace simhost
