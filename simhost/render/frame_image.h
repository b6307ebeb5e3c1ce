// A rendered picture as the host passes it between the renderer, the PNG
// writer, the video encoder and the window: its own header, so that code which
// only hands pictures on needs none of the libraries that make or encode them.
#pragma once

#include <vector>

namespace simhost {

// 32-bit pixels, blue, green, red and an unused byte, row by row.
struct FrameImage {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    std::vector<unsigned char> pixels;
};

// A picture's pixels where they lie, in the same layout: a FrameImage's, or a buffer shared with
// another process.
struct FrameView {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

inline FrameView viewOf(const FrameImage& image) {
    return FrameView{image.pixels.data(), image.width, image.height, image.stride};
}

}  // namespace simhost
