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

}  // namespace simhost
