#include "video/video_encoder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace simhost {

namespace {

constexpr std::size_t queueLength = 8;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool isWebm(const std::filesystem::path& file) { return file.extension() == ".webm"; }

// The container writes through the host's own file descriptor: a name is a local file and nothing
// else (FFmpeg would read "pipe:x" or "http://..." as a place to send the video).
int writeToFile(void* opaque, std::uint8_t* data, int size) {
    const int fd = *static_cast<int*>(opaque);
    for (int done = 0; done < size;) {
        const ssize_t wrote = ::write(fd, data + done, static_cast<std::size_t>(size - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return AVERROR(errno);
        done += static_cast<int>(wrote);
    }
    return size;
}

std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

}  // namespace

struct VideoEncoder::Codec {
    std::filesystem::path file;
    AVFormatContext* format = nullptr;
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t next = 0;
    bool headerWritten = false;
    int fd = -1;
    AVIOContext* io = nullptr;

    ~Codec() {
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&context);
        closeFile();
        if (format) avformat_free_context(format);
    }

    // Hands what the container buffered to the file and closes it. The reason when either failed.
    std::optional<std::string> closeFile() {
        std::optional<std::string> failure;
        if (io != nullptr) {
            avio_flush(io);
            if (io->error < 0) failure = fmt::format("{}: cannot be written: {}", file.string(), avError(io->error));
            av_freep(&io->buffer);
            avio_context_free(&io);
            if (format) format->pb = nullptr;
        }
        if (fd >= 0 && ::close(fd) != 0 && !failure) {
            failure = fmt::format("{}: cannot be written: {}", file.string(), std::strerror(errno));
        }
        fd = -1;
        return failure;
    }

    // Sends one frame (or, with none, the end) and writes every packet the codec gives back.
    std::optional<std::string> send(const AVFrame* input) {
        int status = avcodec_send_frame(context, input);
        if (status < 0) return fmt::format("{}: cannot encode a frame: {}", file.string(), avError(status));
        for (;;) {
            status = avcodec_receive_packet(context, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return std::nullopt;
            if (status < 0) return fmt::format("{}: cannot encode a frame: {}", file.string(), avError(status));
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            status = av_interleaved_write_frame(format, packet);
            if (status < 0) return fmt::format("{}: cannot be written: {}", file.string(), avError(status));
        }
    }

    // The image in the codec's own pixel format, in a frame of its own (so it can wait in the queue).
    AVFrame* convert(const FrameView& image) {
        AVFrame* converted = av_frame_alloc();
        if (converted == nullptr) return nullptr;
        converted->format = context->pix_fmt;
        converted->width = context->width;
        converted->height = context->height;
        if (av_frame_get_buffer(converted, 0) < 0) {
            av_frame_free(&converted);
            return nullptr;
        }
        const std::uint8_t* source[] = {image.pixels};
        const int sourceStride[] = {image.stride};
        sws_scale(scaler, source, sourceStride, 0, context->height, converted->data, converted->linesize);
        converted->pts = next++;
        return converted;
    }
};

std::unique_ptr<VideoEncoder> VideoEncoder::open(const std::filesystem::path& file, int width, int height, double fps,
                                                 VideoQuality quality, std::string& error) {
    // The library's own notes go nowhere: what failed is said in `error`, once.
    av_log_set_level(AV_LOG_ERROR);
    auto codec = std::make_unique<Codec>();
    codec->file = file;
    const bool webm = isWebm(file);
    const char* encoderName = webm ? "libvpx-vp9" : "libx264";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (encoder == nullptr) {
        error = fmt::format("{}: this FFmpeg has no {} encoder", file.string(), encoderName);
        return nullptr;
    }
    int status = avformat_alloc_output_context2(&codec->format, nullptr, webm ? "webm" : "mp4", nullptr);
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
    // H.264 and VP9 in 4:2:0 want even sizes: an odd width loses its last column, an odd height its
    // last row (cropped, not scaled).
    AVCodecContext* c = codec->context;
    c->width = width - width % 2;
    c->height = height - height % 2;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    const AVRational rate = av_d2q(fps, 1000000);
    c->framerate = rate;
    c->time_base = av_inv_q(rate);
    c->gop_size = 2 * static_cast<int>(fps + 0.5);
    c->thread_count = 0;  // as many as the machine has: the encoder is most of a video run's work
    if (codec->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (webm) {
        av_opt_set(c->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(c->priv_data, "row-mt", 1, 0);
        av_opt_set_int(c->priv_data, "crf", quality.crf >= 0 ? quality.crf : 33, 0);
        c->bit_rate = 0;
    } else {
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set_int(c->priv_data, "crf", quality.crf >= 0 ? quality.crf : 23, 0);
    }
    status = avcodec_open2(c, encoder, nullptr);
    if (status < 0) {
        error = fmt::format("{}: cannot open the {} encoder: {}", file.string(), encoderName, avError(status));
        return nullptr;
    }
    avcodec_parameters_from_context(codec->stream->codecpar, c);
    codec->stream->time_base = c->time_base;
    codec->stream->avg_frame_rate = rate;
    codec->stream->r_frame_rate = rate;
    codec->packet = av_packet_alloc();
    // Same size in and out: only the pixel format changes; the odd column or row is left out of the source.
    codec->scaler = sws_getContext(c->width, c->height, AV_PIX_FMT_BGR0, c->width, c->height, AV_PIX_FMT_YUV420P,
                                   SWS_POINT, nullptr, nullptr, nullptr);
    if (!codec->packet || !codec->scaler) {
        error = fmt::format("{}: out of memory", file.string());
        return nullptr;
    }
    return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(codec)));
}

VideoEncoder::VideoEncoder(std::unique_ptr<Codec> made) : codec(std::move(made)), queue(queueLength) {}

std::optional<std::string> VideoEncoder::begin() {
    Codec& c = *codec;
    c.fd = ::open(c.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (c.fd < 0) return fmt::format("{}: cannot be written: {}", c.file.string(), std::strerror(errno));
    constexpr int bufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    c.io = buffer ? avio_alloc_context(buffer, bufferSize, 1, &c.fd, nullptr, writeToFile, seekInFile) : nullptr;
    if (c.io == nullptr) {
        av_free(buffer);
        return fmt::format("{}: out of memory for the video's buffer", c.file.string());
    }
    c.format->pb = c.io;
    // Each packet goes to the file as it is muxed, so a crash keeps every frame muxed before it.
    c.format->flush_packets = 1;
    AVDictionary* muxing = nullptr;
    if (!isWebm(c.file)) {
        // Fragmented, a fragment a frame: playable without the index a finished file would end with, up
        // to the last frame the encoder gave back.
        av_dict_set(&muxing, "movflags", "frag_every_frame+empty_moov+default_base_moof", 0);
    }
    const int status = avformat_write_header(c.format, &muxing);
    av_dict_free(&muxing);
    if (status < 0) return fmt::format("{}: cannot be written: {}", c.file.string(), avError(status));
    c.headerWritten = true;
    worker = std::thread([this] { encodeQueued(); });
    return std::nullopt;
}

VideoEncoder::~VideoEncoder() { finish(); }

void VideoEncoder::encodeQueued() {
    while (auto next = queue.pop()) {
        AVFrame* frame = *next;
        auto problem = codec->send(frame);
        av_frame_free(&frame);
        if (problem) {
            {
                const std::lock_guard<std::mutex> held(failureLock);
                if (!failure) failure = std::move(problem);
            }
            for (AVFrame* waiting : queue.abandon()) av_frame_free(&waiting);
            return;
        }
    }
}

bool VideoEncoder::failed() {
    const std::lock_guard<std::mutex> held(failureLock);
    return failure.has_value();
}

bool VideoEncoder::add(const FrameView& image) {
    if (failed()) return false;
    // Converted here, on the caller's thread, while the encoder works on the frames before it.
    AVFrame* frame = codec->convert(image);
    if (frame == nullptr) {
        const std::lock_guard<std::mutex> held(failureLock);
        if (!failure) failure = fmt::format("{}: out of memory for a frame", codec->file.string());
        return false;
    }
    if (!queue.push(frame)) {
        av_frame_free(&frame);
        return false;
    }
    return true;
}

std::optional<std::string> VideoEncoder::finish() {
    if (finished) return failure;
    finished = true;
    queue.close();
    if (worker.joinable()) worker.join();
    if (!failure && codec->headerWritten) failure = codec->send(nullptr);  // the frames the codec still holds
    if (codec->headerWritten) {
        const int status = av_write_trailer(codec->format);
        if (status < 0 && !failure) {
            failure = fmt::format("{}: cannot be written: {}", codec->file.string(), avError(status));
        }
    }
    if (auto closed = codec->closeFile(); closed && !failure) failure = std::move(closed);
    return failure;
}

}  // namespace simhost
