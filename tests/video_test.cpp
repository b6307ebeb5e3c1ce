// The video `simhost run --video` writes, read back through FFmpeg's own
// demuxer and decoders: its frame count, size and rate, and how closely a
// decoded frame matches the PNG render of the same frame.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>

#include <cairo.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "support/padwatch_host.h"
#include "support/simhost_process.h"

namespace {

using testsupport::SimhostOutcome;

// Filled by decode. When the file cannot be opened or has no video stream it comes back with its
// defaults, so a zero frame count and an empty rgb make the test's assertions fail instead of
// crashing.
struct Decoded {
    int frames = 0;
    int width = 0;
    int height = 0;
    AVRational rate{0, 1};
    std::vector<unsigned char> rgb;  // the frame asked for, 3 bytes a pixel
};

// Every frame of the file decoded; frame `keep` kept as RGB.
Decoded decode(const std::filesystem::path& file, int keep) {
    Decoded result;
    AVFormatContext* format = nullptr;
    // A file that cannot be opened returns the empty result. The path is the full one the caller
    // built, starting with the test folder.
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return result;
    // Fills in stream parameters that the container header leaves out; its result is not checked.
    avformat_find_stream_info(format, nullptr);
    // Chooses the video stream; a negative index means the file has none.
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return result;
    }
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // The stream's parameters must be copied in before width and height are read, or the context
    // would still report 0 x 0.
    avcodec_parameters_to_context(context, stream->codecpar);
    avcodec_open2(context, codec, nullptr);
    result.width = context->width;
    result.height = context->height;
    // Kept as a fraction; the test compares it by cross-multiplying.
    result.rate = stream->avg_frame_rate;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes every frame the decoder has ready. avcodec_receive_frame returns nonzero once it needs
    // more input or has nothing left, which ends the loop. Frames are counted in the order the
    // decoder outputs them, so index `keep` is the keep-th frame shown.
    const auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            if (result.frames == keep) {
                // Packed RGB with no row padding, width * 3 bytes a row, which is the layout psnr
                // indexes as (y * width + x) * 3.
                result.rgb.resize(static_cast<std::size_t>(frame->width) * frame->height * 3);
                // Converts from the frame's own pixel format to RGB24 at the same size. Only the
                // one frame that matches `keep` gets a scaler.
                SwsContext* scaler =
                    sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                   frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                std::uint8_t* target[] = {result.rgb.data()};
                const int stride[] = {frame->width * 3};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, stride);
                sws_freeContext(scaler);
            }
            ++result.frames;
        }
    };
    // Reads packets until the end of the file. Packets of other streams are only unreferenced, so
    // they are never sent to this decoder.
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(context, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    // A null packet puts the decoder into draining, so it releases the frames it held back.
    // Without this the last frames would go uncounted and the count would fall short of the run's.
    avcodec_send_packet(context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return result;
}

// Peak signal-to-noise ratio of the decoded frame against the PNG render, over R, G and B.
double psnr(const Decoded& video, const std::filesystem::path& png) {
    // Cairo keeps each pixel as a native 32-bit word with red in bits 16–23, green in 8–15 and
    // blue in 0–7. Shifting the word therefore gives R, G and B whatever the byte order. The loops
    // walk the video's size, so the PNG must be at least that large.
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* pixels = cairo_image_surface_get_data(image);
    double squared = 0.0;
    for (int y = 0; y < video.height; ++y) {
        for (int x = 0; x < video.width; ++x) {
            const auto pixel = *(reinterpret_cast<const std::uint32_t*>(pixels + y * stride) + x);
            const unsigned char* decoded = &video.rgb[(static_cast<std::size_t>(y) * video.width + x) * 3];
            const int channels[] = {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                                    static_cast<int>(pixel & 0xFF)};
            for (int c = 0; c < 3; ++c) squared += std::pow(channels[c] - decoded[c], 2);
        }
    }
    cairo_surface_destroy(image);
    // Mean squared error over all 3 * width * height samples; PSNR is 10 log10(255² / mean). For
    // example, a mean of 65.025 gives 10 log10(1000) = 30 dB, the test's threshold. Identical
    // images return 99 instead of dividing by zero.
    const double mean = squared / (3.0 * video.width * video.height);
    return mean == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// Runs once per container, with the file extension as the parameter.
class Video : public testing::TestWithParam<const char*> {
protected:
    std::filesystem::path work;
    // Each test gets a fresh folder, and TearDown removes it.
    void SetUp() override { work = testsupport::freshTestFolder("simhost_video_"); }
    void TearDown() override { std::filesystem::remove_all(work); }
};

TEST_P(Video, HoldsEveryFrameAtTheRunsRateAndSizeAndLooksLikeItsRenders) {
    // The pickup scenario's countdown, small: 46 frames at 30 fps, 640 x 360.
    std::ofstream(work / "scenario.json") << R"({"duration": 1.5, "fps": 30, "screen": [640, 360],
        "cvars": {"enable": "1", "ui_color": "#FF3030FF"},
        "cars": [{"name": "orange", "path": [{"t": 0, "location": [3584, -1200, 17]}, {"t": 1, "location": [3584, 0, 17]}]}],
        "camera": [{"t": 0, "location": [2384, 0, 300], "look_at": [3584, 0, 73]}]})";
    const std::string file = std::string("clip") + GetParam();
    // With --every 40, the 46-frame run saves frames 0 and 40 as PNGs, and frame 40 is the one
    // decode keeps for the comparison.
    const SimhostOutcome outcome =
        testsupport::runSimhost(work, "run scenario.json --video " + file + " --frames frames --every 40");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const Decoded video = decode(work / file, 40);
    // 1.5 s at 30 fps is 45 frame steps, plus frame 0, which makes 46 frames.
    EXPECT_EQ(video.frames, 46);
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 360);
    // Cross-multiplied, so 30/1 and an equal fraction such as 60/2 both pass.
    EXPECT_EQ(video.rate.num * 1, video.rate.den * 30) << video.rate.num << "/" << video.rate.den;
    ASSERT_FALSE(video.rgb.empty());
    EXPECT_GE(psnr(video, work / "frames" / "frame_000040.png"), 30.0);
}

// Drops the leading dot (".mp4" becomes "mp4") to name each instantiation.
INSTANTIATE_TEST_SUITE_P(Containers, Video, testing::Values(".mp4", ".webm"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST(VideoFile, ANameThatIsNoVideoIsRefusedBeforeTheRun) {
    const auto work = testsupport::freshTestFolder("simhost_video_name_");
    std::ofstream(work / "scenario.json") << R"({"duration": 0.1})";
    const SimhostOutcome outcome = testsupport::runSimhost(work, "run scenario.json --video clip.avi");
    // Status 2 is a refusal before the run: nothing is rendered and no clip.avi is created.
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "--video: clip.avi: expected a file name ending in .mp4 (H.264) or .webm (VP9)\n");
    EXPECT_FALSE(std::filesystem::exists(work / "clip.avi"));
    std::filesystem::remove_all(work);
}

class VideoRun : public testing::Test {
protected:
    std::filesystem::path work;
    void SetUp() override {
        work = testsupport::freshTestFolder("simhost_video_run_");
        // A 321 x 181 screen for 1 s at 30 fps: 31 frames with odd sizes on both sides.
        std::ofstream(work / "scenario.json") << R"({"duration": 1, "fps": 30, "screen": [321, 181]})";
    }
    void TearDown() override { std::filesystem::remove_all(work); }
    SimhostOutcome run(const std::string& arguments) const {
        return testsupport::runSimhost(work, "run scenario.json " + arguments);
    }
    static std::string fixture(const char* name) { return testsupport::quoted(testsupport::fixtureModule(name)); }
};

TEST_F(VideoRun, AnOddScreenIsCroppedToEvenSizes) {
    ASSERT_EQ(run("--video odd.mp4").status, 0);
    const Decoded video = decode(work / "odd.mp4", 0);
    EXPECT_EQ(video.frames, 31);
    // Each odd side loses one pixel: 321 becomes 320 and 181 becomes 180.
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 180);
}

TEST_F(VideoRun, ARunThatFailsBeforeItsFirstFrameLeavesTheOldVideo) {
    std::ofstream(work / "keep.mp4") << "an earlier take";
    const SimhostOutcome outcome = run("--video keep.mp4 --draw-log /nonexistent/d.jsonl");
    EXPECT_EQ(outcome.status, 4) << outcome.err;
    EXPECT_EQ(testsupport::readText(work / "keep.mp4"), "an earlier take");
}

TEST_F(VideoRun, EveryNameIsALocalFile) {
    // Names FFmpeg would read as a pipe, a network address or another protocol.
    for (const char* name : {"pipe:x.webm", "take:2.mp4"}) {
        const SimhostOutcome outcome = run(std::string("--video ") + name);
        EXPECT_EQ(outcome.status, 0) << name << ": " << outcome.err;
        // decode opens work / name, so the name's prefix is not at the front of the path it gets.
        EXPECT_EQ(decode(work / name, 0).frames, 31) << name;
        // Video bytes on stdout would push the output far past the short summary.
        EXPECT_LT(outcome.out.size(), 1000U) << "the summary only: no video bytes on stdout";
    }
    // One name for two outputs is refused with status 2 before anything is written.
    const SimhostOutcome colliding = run("--video file:a.mp4 --draw-log file:a.mp4");
    EXPECT_EQ(colliding.status, 2) << colliding.err;
    EXPECT_FALSE(std::filesystem::exists(work / "file:a.mp4"));
}

TEST_F(VideoRun, WhatTheCodecsCannotTakeIsRefusedBeforeTheRun) {
    const struct {
        const char* scenario;
        const char* says;
    } cases[] = {
        {R"({"duration": 1, "screen": [8192, 8192]})", "at most 8192 pixels on a side and 35651584 in all"},
        {R"({"duration": 0.001, "fps": 100000})", "a frame rate of 100000 fps cannot be encoded: expected 1 to 1000"},
        {R"({"duration": 10, "fps": 0.01})", "a frame rate of 0.01 fps cannot be encoded"},
    };
    for (const auto& refused : cases) {
        // Each case truncates and rewrites the same big.json.
        std::ofstream(work / "big.json") << refused.scenario;
        const SimhostOutcome outcome = testsupport::runSimhost(work, "run big.json --video x.webm");
        EXPECT_EQ(outcome.status, 2) << refused.scenario << outcome.err;
        EXPECT_NE(outcome.err.find(refused.says), std::string::npos) << outcome.err;
        // Exactly one newline: the refusal is a single error line, with no further output from a
        // run that started.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(work / "x.webm"));
    }
}

#if !defined(SIMHOST_TESTS_SANITIZED)
TEST_F(VideoRun, ACrashAfterTheLastFrameOrDuringTheRunLeavesAPlayableVideo) {
    // In onUnload, after the last frame: the video, the timeline and the summary are already finished.
    const SimhostOutcome unloading =
        run("--plugin " + fixture("crashing_unload") + " --video after.mp4 --timeline after.png");
    // A crash is reported as 128 plus the signal number, which is 139 for SIGSEGV on Linux.
    EXPECT_EQ(unloading.status, 128 + SIGSEGV) << unloading.err;
    EXPECT_EQ(decode(work / "after.mp4", 0).frames, 31);
    EXPECT_TRUE(std::filesystem::exists(work / "after.png"));
    EXPECT_NE(unloading.out.find("31 frames at 30 fps"), std::string::npos) << unloading.out;

    // In frame 30's drawable: frames 0 to 29 were rendered, and every one of them decodes, however
    // many frames the encoder held when the plugin crashed (its lookahead and frame threads grow
    // with the machine's cores).
    std::ofstream(work / "long.json") << R"({"duration": 2, "fps": 30, "screen": [320, 180]})";
    for (const char* video : {"during.mp4", "during.webm"}) {
        const SimhostOutcome crashing = testsupport::runSimhost(
            work, std::string("run long.json --plugin ") + fixture("crasher") + " --video " + video);
        EXPECT_EQ(crashing.status, 128 + SIGSEGV) << crashing.err;
        const Decoded partial = decode(work / video, 0);
        // Frames 0 to 29, everything rendered before the crash in frame 30.
        EXPECT_EQ(partial.frames, 30) << video;
        EXPECT_EQ(partial.width, 320) << video;
    }

    // A child the plugin forked holds the session's end of the encoder's socket after the crash:
    // the encoder sees the session end all the same, and the run does not wait on the child.
    const auto pids = work / "pids.txt";
    // FIXTURE_CHILD_PIDS tells the crasher fixture where to note the pids of the children it
    // forks.
    const SimhostOutcome held =
        testsupport::runSimhost(work, "run long.json --plugin " + fixture("crasher") + " --video held.mp4",
                                "FIXTURE_CHILD_PIDS=" + pids.string());
    EXPECT_EQ(held.status, 128 + SIGSEGV) << held.err;
    EXPECT_EQ(decode(work / "held.mp4", 0).frames, 30);
    std::ifstream noted(pids);
    // Kills each noted child so none outlives the test. The loop stops at the end of the file or
    // at the first entry that is not a number.
    for (long pid = 0; noted >> pid;) ::kill(static_cast<pid_t>(pid), SIGKILL);  // the plugin's, by pid
}
#endif

}  // namespace
