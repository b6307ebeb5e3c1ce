// `run --video` of the demo beside FFmpeg's own libx264 (preset veryfast, the
// same quality) encoding the same 901 frames handed to it ready-made in its
// own pixel format: what the host adds to the encoder's own cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "core/host.h"
#include "picture/png_renderer.h"
#include "run/scenario_run.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/frame.h"

namespace {

const std::filesystem::path demo = std::filesystem::path(SCENARIO_DIR) / "demo.json";

// The demo's frames as the host renders them, converted once to YUV 4:2:0 (about 2.8 GB).
const std::vector<AVFrame*>& readyMadeFrames() {
    // Built once, on the first call, before the timed loop starts, so the encoding iterations pay
    // nothing for playing, rendering or converting the demo.
    static const std::vector<AVFrame*> frames = [] {
        std::vector<AVFrame*> made;
        const simhost::Scenario scenario = simhost::readScenario(demo);
        simhost::Host host;
        simhost::ScenarioPlayer player(host, scenario);
        host.loadPlugin(PADWATCH_MODULE);
        player.applyCvars();
        const int width = scenario.screen.width;
        const int height = scenario.screen.height;
        // One scaler context serves every frame: packed BGR0 in, planar YUV 4:2:0 out, at the same
        // width and height.
        SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr);
        simhost::RecordingCanvas canvas(scenario.screen);
        for (std::size_t k = 0; k < scenario.frameCount(); ++k) {
            simhost::playFrame(player, k, canvas);
            const simhost::FrameImage image = simhost::renderFrameImage(host.world(), canvas);
            AVFrame* frame = av_frame_alloc();
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = width;
            frame->height = height;
            // Passing 0 as the alignment lets libavutil choose the alignment when it allocates the
            // three planes.
            av_frame_get_buffer(frame, 0);
            const std::uint8_t* source[] = {image.pixels.data()};
            const int stride[] = {image.stride};
            // The rendered image is a single packed plane with its own stride, and all rows from 0
            // to `height` are converted in one call.
            sws_scale(scaler, source, stride, 0, height, frame->data, frame->linesize);
            // The frame's index is its timestamp, counted in the 1/60 time base that the encoder
            // is given below.
            frame->pts = static_cast<std::int64_t>(k);
            made.push_back(frame);
        }
        sws_freeContext(scaler);
        return made;
    }();
    return frames;
}

void BM_Libx264ReadyMadeFrames(benchmark::State& state) {
    const std::vector<AVFrame*>& frames = readyMadeFrames();
    for (auto _ : state) {
        // The encoder is opened afresh in each iteration, so its set-up and teardown are part of
        // the measured time.
        const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
        AVCodecContext* c = avcodec_alloc_context3(encoder);
        c->width = frames.front()->width;
        c->height = frames.front()->height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = AVRational{1, 60};
        c->framerate = AVRational{60, 1};
        c->gop_size = 120;
        // A thread count of 0 lets the codec choose how many threads to use.
        c->thread_count = 0;
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set_int(c->priv_data, "crf", 23, 0);
        avcodec_open2(c, encoder, nullptr);
        AVPacket* packet = av_packet_alloc();
        std::size_t bytes = 0;
        // Takes every packet that is ready and stops at the first non-zero return, such as when
        // the encoder needs more input or has finished.
        const auto drain = [&] {
            while (avcodec_receive_packet(c, packet) == 0) {
                bytes += static_cast<std::size_t>(packet->size);
                av_packet_unref(packet);
            }
        };
        for (AVFrame* frame : frames) {
            avcodec_send_frame(c, frame);
            drain();
        }
        // A null frame puts the encoder into flush mode, so the drain that follows collects the
        // frames it still holds.
        avcodec_send_frame(c, nullptr);
        drain();
        benchmark::DoNotOptimize(bytes);
        av_packet_free(&packet);
        avcodec_free_context(&c);
    }
    // For example, 901 frames over 2 iterations make 1802 frames, as a rate over the measured
    // time.
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames.size() * state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is measured, so the work of the encoder's threads is counted as well.
BENCHMARK(BM_Libx264ReadyMadeFrames)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The demo run with the outputs `into` asks for, in a folder of this process's; frames per second.
void runDemo(benchmark::State& state, const char* name,
             const std::function<void(simhost::RunOptions&, const std::filesystem::path&)>& into) {
    // The process id in the name keeps concurrent bench processes from sharing a folder.
    const auto folder = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    simhost::RunOptions options;
    options.plugins = {PADWATCH_MODULE};
    // `into` sets the outputs once, and every iteration writes to the same paths.
    into(options, folder);
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        if (simhost::runScenario(demo, options, out, err) != 0) state.SkipWithError(err.str().c_str());
    }
    // 901 is the number of frames in the demo, the same count the libx264 benchmark encodes.
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(901 * state.iterations()), benchmark::Counter::kIsRate);
    // The folder is removed only after all iterations have run.
    std::filesystem::remove_all(folder);
}

void BM_RunVideo(benchmark::State& state) {
    runDemo(state, "video_bench_", [](auto& options, const auto& folder) { options.video = folder / "demo.mp4"; });
}
BENCHMARK(BM_RunVideo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_RunPngFrames(benchmark::State& state) {
    // Writing PNG frames runs a single iteration.
    runDemo(state, "png_bench_", [](auto& options, const auto& folder) { options.framesDir = folder / "frames"; });
}
BENCHMARK(BM_RunPngFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
