// The renderer and the encoder behind their interfaces, from the libraries
// that hold them (render_module.cpp, video_module.cpp).
#include "loader/backend_library.h"
#include "render/render_backend.h"
#include "render/video_backend.h"

namespace simhost {

const RenderBackend* renderBackend(std::string& error) {
    return static_cast<const RenderBackend*>(
        openBackend("libsimhost_render.so", renderBackendEntryName, "the PNG renderer", error));
}

const VideoBackend* videoBackend(std::string& error) {
    return static_cast<const VideoBackend*>(
        openBackend("libsimhost_video.so", videoBackendEntryName, "the video encoder", error));
}

}  // namespace simhost
