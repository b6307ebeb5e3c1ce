/*
 * Writes a run's frames to a video file through FFmpeg's libraries: H.264 (libx264) in MP4, or VP9
 * (libvpx-vp9) in WebM when the name ends in ".webm". open() builds a Codec holding the muxer, the
 * encoder and a BGR0-to-YUV 4:2:0 scaler, writes the container header, and only then makes the
 * VideoEncoder, whose constructor starts a worker thread. add() converts each image on the
 * caller's thread and pushes it onto a queue of at most queueLength frames, guarded by `lock` and
 * `changed`. The worker pops frames in order and hands them to Codec::send, which writes the
 * packets. The first error lands in `failure` and stops both sides; finish() drains the worker,
 * flushes the codec, writes the trailer and closes the file.
 */
#include "render/video_encoder.h"

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace simhost {

namespace {

// How many converted frames add() may leave waiting for the worker before it blocks. Each one
// holds a whole YUV picture, so this also bounds the memory held between the two threads.
constexpr std::size_t queueLength = 8;

// The buffer starts zeroed and av_strerror fills it, so the returned string ends at the first zero
// byte.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The comparison is exact, so any other extension, ".WEBM" included, takes the MP4 path in open().
bool isWebm(const std::filesystem::path& file) { return file.extension() == ".webm"; }

}  // namespace

// Owns every FFmpeg object of one output file. `next` numbers the converted frames as their
// timestamps, and `headerWritten` tells finish() whether a trailer may be written.
struct VideoEncoder::Codec {
    std::filesystem::path file;
    AVFormatContext* format = nullptr;
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t next = 0;
    bool headerWritten = false;

    // Also runs for a Codec that open() abandoned halfway, so members may still be null. The I/O
    // context is closed before the format context that holds it is freed.
    ~Codec() {
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&context);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends one frame (or, with none, the end) and writes every packet the codec gives back.
    std::optional<std::string> send(const AVFrame* input) {
        // A null input puts the codec into draining. The loop then ends with AVERROR_EOF after the
        // last held packet; EAGAIN means the codec wants more input before it gives more out.
        int status = avcodec_send_frame(context, input);
        if (status < 0) return fmt::format("{}: cannot encode a frame: {}", file.string(), avError(status));
        for (;;) {
            status = avcodec_receive_packet(context, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return std::nullopt;
            if (status < 0) return fmt::format("{}: cannot encode a frame: {}", file.string(), avError(status));
            // The codec counts in frames (1/fps) while the muxer may have given the stream another
            // time base at avformat_write_header. For example, pts 45 at 1/30 becomes 23040 in a
            // stream base of 1/15360 (both are 1.5 s).
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            status = av_interleaved_write_frame(format, packet);
            if (status < 0) return fmt::format("{}: cannot be written: {}", file.string(), avError(status));
        }
    }

    // The image in the codec's own pixel format, in a frame of its own (so it can wait in the queue).
    AVFrame* convert(const FrameImage& image) {
        // Returns null when a frame or its buffer cannot be allocated; add() turns that into an
        // out-of-memory failure. Each frame gets its own buffer because up to queueLength of them
        // wait at once and the worker frees each after sending it.
        AVFrame* converted = av_frame_alloc();
        if (converted == nullptr) return nullptr;
        converted->format = context->pix_fmt;
        converted->width = context->width;
        converted->height = context->height;
        if (av_frame_get_buffer(converted, 0) < 0) {
            av_frame_free(&converted);
            return nullptr;
        }
        // The image is one packed plane of BGR0 pixels, `stride` bytes per row. The scaler was
        // made for the width and height given to open(), so the image must have that size.
        const std::uint8_t* source[] = {image.pixels.data()};
        const int sourceStride[] = {image.stride};
        sws_scale(scaler, source, sourceStride, 0, image.height, converted->data, converted->linesize);
        // Timestamps are given here in the order add() is called, and the queue keeps that order,
        // so packets reach the encoder with rising pts.
        converted->pts = next++;
        return converted;
    }
};

// The same extension test as videoFileSupported().
bool VideoEncoder::supported(const std::filesystem::path& file) {
    return file.extension() == ".mp4" || file.extension() == ".webm";
}

// Every early return destroys the half-built Codec through its unique_ptr, which frees whatever
// had been made so far.
std::unique_ptr<VideoEncoder> VideoEncoder::open(const std::filesystem::path& file, int width, int height, double fps,
                                                 VideoQuality quality, std::string& error) {
    // The library's own notes go nowhere: what failed is said in `error`, once.
    av_log_set_level(AV_LOG_ERROR);
    auto codec = std::make_unique<Codec>();
    codec->file = file;
    const bool webm = isWebm(file);
    // Any extension other than ".webm" gets libx264 and the "mp4" muxer.
    const char* encoderName = webm ? "libvpx-vp9" : "libx264";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (encoder == nullptr) {
        error = fmt::format("{}: this FFmpeg has no {} encoder", file.string(), encoderName);
        return nullptr;
    }
    // The muxer is named outright rather than guessed from the file name.
    int status = avformat_alloc_output_context2(&codec->format, nullptr, webm ? "webm" : "mp4", file.c_str());
    if (status < 0 || codec->format == nullptr) {
        error = fmt::format("{}: cannot make a video file: {}", file.string(), avError(status));
        return nullptr;
    }
    codec->stream = avformat_new_stream(codec->format, nullptr);
    codec->context = avcodec_alloc_context3(encoder);
    if (codec->stream == nullptr || codec->context == nullptr) {
        error = fmt::format("{}: out of memory", file.string());
        return nullptr;
    }
    // H.264 and VP9 in 4:2:0 want even sizes; a scenario's odd width loses its last column.
    AVCodecContext* c = codec->context;
    // For example, a 1281x721 screen gives a 1280x720 codec picture, and the scaler at the end
    // maps the full screen onto it.
    c->width = width - width % 2;
    c->height = height - height % 2;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // The frame rate as a fraction with a denominator of at most 1000000: 30 gives 30/1, 29.97
    // gives 2997/100. Its inverse as time base makes one pts tick one frame.
    const AVRational rate = av_d2q(fps, 1000000);
    c->framerate = rate;
    c->time_base = av_inv_q(rate);
    // A keyframe at least every two seconds, the rate rounded: 29.97 fps gives 2 * 30 = 60 frames.
    c->gop_size = 2 * static_cast<int>(fps + 0.5);
    c->thread_count = 0;  // as many as the machine has: the encoder is most of a video run's work
    // Muxers that keep codec setup data in the container header need the encoder to put it in
    // extradata instead of in the stream.
    if (codec->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (webm) {
        // VP9 is set for speed ("realtime", cpu-used 8, row multithreading). With bit_rate 0, crf
        // alone sets the quality.
        av_opt_set(c->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(c->priv_data, "row-mt", 1, 0);
        // A negative crf picks the default level; any other value goes to the encoder as it is.
        av_opt_set_int(c->priv_data, "crf", quality.crf >= 0 ? quality.crf : 33, 0);
        c->bit_rate = 0;
    } else {
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set_int(c->priv_data, "crf", quality.crf >= 0 ? quality.crf : 23, 0);
    }
    // The private options set above take effect only here, when the encoder opens.
    status = avcodec_open2(c, encoder, nullptr);
    if (status < 0) {
        error = fmt::format("{}: cannot open the {} encoder: {}", file.string(), encoderName, avError(status));
        return nullptr;
    }
    // Copied after the encoder has opened, so the stream's parameters include the setup data it
    // produced.
    avcodec_parameters_from_context(codec->stream->codecpar, c);
    codec->stream->time_base = c->time_base;
    codec->stream->avg_frame_rate = rate;
    codec->stream->r_frame_rate = rate;
    // The file is opened for writing only now, after the encoder has opened, so an encoder that
    // cannot be opened leaves no file touched.
    status = avio_open(&codec->format->pb, file.c_str(), AVIO_FLAG_WRITE);
    if (status < 0) {
        error = fmt::format("{}: cannot be written: {}", file.string(), avError(status));
        return nullptr;
    }
    status = avformat_write_header(codec->format, nullptr);
    if (status < 0) {
        error = fmt::format("{}: cannot be written: {}", file.string(), avError(status));
        return nullptr;
    }
    // Set only once the header is out, so finish() writes a trailer only after a header.
    codec->headerWritten = true;
    codec->packet = av_packet_alloc();
    // The scaler maps the full input size, 4 bytes per BGR0 pixel, onto the even codec size.
    // Failing here returns null after the header is written; the Codec's destructor then closes
    // the file without a trailer.
    codec->scaler = sws_getContext(width, height, AV_PIX_FMT_BGR0, c->width, c->height, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!codec->packet || !codec->scaler) {
        error = fmt::format("{}: out of memory", file.string());
        return nullptr;
    }
    // The constructor is private, so it is reached with new rather than make_unique.
    return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(codec)));
}

VideoEncoder::VideoEncoder(std::unique_ptr<Codec> made) : codec(std::move(made)) {
    // Started last: the worker reads `codec` and the queue as soon as it runs.
    worker = std::thread([this] { encodeQueued(); });
}

// Joins the worker before members are destroyed; the result of finish() is dropped here.
VideoEncoder::~VideoEncoder() { finish(); }

// Only the worker calls send() with frames, and it does so outside the lock, so add() can convert
// and queue the next frames meanwhile.
void VideoEncoder::encodeQueued() {
    for (;;) {
        AVFrame* frame = nullptr;
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return !queue.empty() || closing; });
            // Reached empty only with `closing` set, so frames queued before finish() are all
            // encoded before the worker ends.
            if (queue.empty()) return;
            frame = queue.front();
            queue.pop_front();
        }
        // Wakes an add() that waits for room in a full queue.
        changed.notify_all();
        auto problem = codec->send(frame);
        av_frame_free(&frame);
        // The first error is kept and later ones dropped. Frames still queued will never be
        // encoded, so they are freed here, and `closing` plus the notification let a waiting add()
        // return false.
        if (problem) {
            const std::lock_guard<std::mutex> held(lock);
            if (!failure) failure = std::move(problem);
            for (AVFrame* waiting : queue) av_frame_free(&waiting);
            queue.clear();
            closing = true;
            changed.notify_all();
            return;
        }
    }
}

bool VideoEncoder::add(const FrameImage& image) {
    // Converted here, on the caller's thread, while the encoder works on the frames before it.
    AVFrame* frame = codec->convert(image);
    std::unique_lock<std::mutex> held(lock);
    // A frame that could not be made becomes the failure, so the wait below ends at once and add()
    // returns false.
    if (frame == nullptr && !failure) failure = fmt::format("{}: out of memory", codec->file.string());
    // Blocks while queueLength frames (8) are waiting and nothing has failed.
    changed.wait(held, [&] { return queue.size() < queueLength || failure; });
    if (failure) {
        // Frees the frame this call converted; it is null when the conversion failed.
        av_frame_free(&frame);
        return false;
    }
    queue.push_back(frame);
    // Unlocking first keeps the woken worker from blocking at once on the mutex still held here.
    held.unlock();
    changed.notify_all();
    return true;
}

// A second call returns the stored result and does nothing more. `closing` lets the worker drain
// the queue and end; the join comes before the flush, so from then on only this thread touches the
// codec. The first error found stays the one returned.
std::optional<std::string> VideoEncoder::finish() {
    {
        const std::lock_guard<std::mutex> held(lock);
        if (finished) return failure;
        finished = true;
        closing = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
    // The flush is skipped once something has failed.
    if (!failure) failure = codec->send(nullptr);  // the frames the codec still holds
    if (codec->headerWritten) {
        const int status = av_write_trailer(codec->format);
        if (status < 0 && !failure) {
            failure = fmt::format("{}: cannot be written: {}", codec->file.string(), avError(status));
        }
    }
    if (codec->format->pb) {
        // avio_closep sets pb to null, so the Codec's destructor does not close it again.
        const int status = avio_closep(&codec->format->pb);
        if (status < 0 && !failure) {
            failure = fmt::format("{}: cannot be written: {}", codec->file.string(), avError(status));
        }
    }
    return failure;
}

}  // namespace simhost
