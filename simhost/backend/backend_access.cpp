// Each back end behind its interface, from the library that holds it (picture/render_module.cpp,
// video/video_module.cpp, window/sdl_window.cpp).
#include "backend/backend_library.h"
#include "backend/render_backend.h"
#include "backend/video_backend.h"
#include "backend/window_backend.h"

namespace simhost {

const RenderBackend* renderBackend(std::string& error) {
    return static_cast<const RenderBackend*>(
        openBackend("libsimhost_render.so", renderBackendEntryName, "the PNG renderer", error));
}

const VideoBackend* videoBackend(std::string& error) {
    return static_cast<const VideoBackend*>(
        openBackend("libsimhost_video.so", videoBackendEntryName, "the video encoder", error));
}

const WindowBackend* windowBackend(std::string& error) {
    return static_cast<const WindowBackend*>(
        openBackend("libsimhost_window.so", windowBackendEntryName, "the play window", error));
}

}  // namespace simhost
