#include "backend/video_process.h"

#if defined(_WIN32)

namespace simhost {

std::unique_ptr<VideoFile> openVideoInChild(const VideoBackend& backend, const std::filesystem::path& file, int width,
                                            int height, double fps, VideoQuality quality, std::string& error) {
    return backend.open(file, width, height, fps, quality, error);
}

}  // namespace simhost

#else

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "crash/plugin_call.h"
#include "process/child_process.h"

namespace simhost {

namespace {

// Frames in flight between the two processes: the session renders the next while the child
// converts the one before.
constexpr int slotCount = 3;

// One message each way over a sequenced-packet socket: a kind, then a slot or a text.
enum Kind : char {
    // to the child
    Begin = 'b',
    Frame = 'f',
    Finish = 'z',
    // to the session
    Ready = 'o',    // opened, or begun
    Failed = 'e',   // what failed, in the text
    Freed = 'r',    // the slot may be written again
    Finished = 'd'  // the file is closed; the text is the reason it is not whole, when it is not
};

struct Message {
    Kind kind = Ready;
    int slot = 0;
    std::string text;
};

constexpr std::size_t largestMessage = 2048;

bool sendMessage(int socket, Kind kind, int slot = 0, std::string_view text = {}) {
    char buffer[largestMessage];
    buffer[0] = kind;
    std::memcpy(buffer + 1, &slot, sizeof slot);
    const std::size_t length = std::min(text.size(), sizeof buffer - 1 - sizeof slot);
    if (length > 0) std::memcpy(buffer + 1 + sizeof slot, text.data(), length);
    for (;;) {
        if (::send(socket, buffer, 1 + sizeof slot + length, MSG_NOSIGNAL) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

// The next message; nothing once the other end is gone and every message it sent has been read
// (with MSG_DONTWAIT in `flags`: also when none is waiting).
std::optional<Message> receiveMessage(int socket, int flags = 0) {
    char buffer[largestMessage];
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, flags);
        // A peer that died with replies it had not read yet is reported once, as a reset, before
        // the messages it sent before it died: those are still to be read.
        if (n < 0 && (errno == EINTR || errno == ECONNRESET)) continue;
        if (n < static_cast<ssize_t>(1 + sizeof(int))) return std::nullopt;
        Message message;
        message.kind = static_cast<Kind>(buffer[0]);
        std::memcpy(&message.slot, buffer + 1, sizeof message.slot);
        message.text.assign(buffer + 1 + sizeof(int), static_cast<std::size_t>(n) - 1 - sizeof(int));
        return message;
    }
}

// The frames' memory, shared with the child.
struct Slots {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::size_t bytes = 0;  // of one slot
    unsigned char* memory = nullptr;

    unsigned char* slot(int index) const { return memory + static_cast<std::size_t>(index) * bytes; }
    FrameView view(int index) const { return FrameView{slot(index), width, height, stride}; }
};

// The encoder's next message from the session; nothing once the session is gone and every message
// it sent has been read. The session's end is watched as well as its socket's: a process a plugin
// forked holds the session's end of the socket open after the session itself has died.
std::optional<Message> nextFromSession(int socket, int sessionEnded) {
    for (;;) {
        pollfd watched[2] = {{socket, POLLIN, 0}, {sessionEnded, POLLIN, 0}};
        const int ready = ::poll(watched, sessionEnded >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return std::nullopt;
        if (watched[0].revents != 0) return receiveMessage(socket);
        if (watched[1].revents != 0) return receiveMessage(socket, MSG_DONTWAIT);
    }
}

// The child: the encoder, fed from the slots until the session says it is done or is gone.
int encodeFrames(int socket, const VideoBackend& backend, const std::filesystem::path& file, const Slots& slots,
                 double fps, VideoQuality quality) {
    // Its crashes and exits are its own: the session's mirror is the session's.
    stopMirroring();
    const int sessionEnded = static_cast<int>(::syscall(SYS_pidfd_open, ::getppid(), 0));
    std::string error;
    const std::unique_ptr<VideoFile> video = backend.open(file, slots.width, slots.height, fps, quality, error);
    if (!video) {
        sendMessage(socket, Failed, 0, error);
        return 1;
    }
    sendMessage(socket, Ready);
    while (const auto message = nextFromSession(socket, sessionEnded)) {
        if (message->kind == Begin) {
            const auto problem = video->begin();
            sendMessage(socket, problem ? Failed : Ready, 0, problem.value_or(""));
        } else if (message->kind == Frame && message->slot >= 0 && message->slot < slotCount) {
            if (video->add(slots.view(message->slot))) {
                sendMessage(socket, Freed, message->slot);
            } else {
                sendMessage(socket, Failed, 0, video->finish().value_or("the video could not be encoded"));
            }
        } else if (message->kind == Finish) {
            sendMessage(socket, Finished, 0, video->finish().value_or(""));
            return 0;
        }
    }
    // The session ended without finishing (a plugin crashed it, or it was killed): every frame it
    // handed over is still written, and a file that cannot be is said, as the session would have.
    if (const auto problem = video->finish()) fmt::print(stderr, "simhost: {}\n", *problem);
    return 0;
}

class VideoInChild final : public VideoFile {
public:
    VideoInChild(std::filesystem::path file, std::unique_ptr<ChildProcess> child, int socket, Slots slots)
        : file(std::move(file)), child(std::move(child)), socket(socket), slots(slots) {
        for (int i = 0; i < slotCount; ++i) freeSlots.push_back(i);
    }
    VideoInChild(const VideoInChild&) = delete;
    VideoInChild& operator=(const VideoInChild&) = delete;
    ~VideoInChild() override {
        finish();
        ::munmap(slots.memory, slots.bytes * slotCount);
    }

    std::optional<std::string> begin() override {
        if (!sendMessage(socket, Begin)) return lost();
        const auto reply = receiveMessage(socket);
        if (!reply) return lost();
        if (reply->kind == Failed) return reply->text;
        return std::nullopt;
    }

    bool add(const FrameView& image) override {
        if (failure) return false;
        while (freeSlots.empty()) {
            const auto reply = receiveMessage(socket);
            if (!reply) {
                failure = lost();
                return false;
            }
            if (reply->kind == Failed) {
                failure = reply->text;
                return false;
            }
            if (reply->kind == Freed) freeSlots.push_back(reply->slot);
        }
        const int slot = freeSlots.back();
        freeSlots.pop_back();
        const int rows = std::min(image.height, slots.height);
        const auto rowBytes = static_cast<std::size_t>(std::min(image.stride, slots.stride));
        for (int row = 0; row < rows; ++row) {
            std::memcpy(slots.slot(slot) + static_cast<std::size_t>(row) * slots.stride,
                        image.pixels + static_cast<std::size_t>(row) * image.stride, rowBytes);
        }
        if (!sendMessage(socket, Frame, slot)) {
            failure = lost();
            return false;
        }
        return true;
    }

    std::optional<std::string> finish() override {
        if (finished) return failure;
        finished = true;
        if (sendMessage(socket, Finish)) {
            while (const auto reply = receiveMessage(socket)) {
                if (reply->kind == Failed && !failure) failure = reply->text;
                if (reply->kind == Finished) {
                    if (!reply->text.empty() && !failure) failure = reply->text;
                    break;
                }
            }
        } else if (!failure) {
            failure = lost();
        }
        ::close(socket);
        child->waitForEnd();
        child->finish();
        if (SessionMirror* mirror = sessionMirror()) mirror->finishingHelper = 0;
        return failure;
    }

private:
    std::string lost() const {
        return fmt::format("{}: the video encoder's process ended before the video was finished", file.string());
    }

    std::filesystem::path file;
    std::unique_ptr<ChildProcess> child;
    int socket;
    Slots slots;
    std::vector<int> freeSlots;
    std::optional<std::string> failure;
    bool finished = false;
};

}  // namespace

std::unique_ptr<VideoFile> openVideoInChild(const VideoBackend& backend, const std::filesystem::path& file, int width,
                                            int height, double fps, VideoQuality quality, std::string& error) {
    Slots slots{width, height, width * 4, static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height)};
    void* shared = ::mmap(nullptr, slots.bytes * slotCount, PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    int ends[2] = {-1, -1};
    if (shared == MAP_FAILED || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        if (shared != MAP_FAILED) ::munmap(shared, slots.bytes * slotCount);
        return backend.open(file, width, height, fps, quality, error);
    }
    slots.memory = static_cast<unsigned char*>(shared);
    ChildOptions options;
    options.captureOutput = false;
    options.outlivesParent = true;  // ownGroup: a Ctrl-C at the terminal is the session's to hear, not the encoder's
    auto child = ChildProcess::start(options, [&](int) {
        ::close(ends[0]);
        return encodeFrames(ends[1], backend, file, slots, fps, quality);
    });
    ::close(ends[1]);
    if (!child) {
        ::close(ends[0]);
        ::munmap(shared, slots.bytes * slotCount);
        return backend.open(file, width, height, fps, quality, error);
    }
    const auto opened = receiveMessage(ends[0]);
    if (!opened || opened->kind != Ready) {
        error = opened ? opened->text
                       : fmt::format("{}: the video encoder's process ended before it opened the codec", file.string());
        ::close(ends[0]);
        child->waitForEnd();
        child->finish();
        ::munmap(shared, slots.bytes * slotCount);
        return nullptr;
    }
    if (SessionMirror* mirror = sessionMirror()) mirror->finishingHelper = child->pid();
    return std::make_unique<VideoInChild>(file, std::move(child), ends[0], slots);
}

}  // namespace simhost

#endif
