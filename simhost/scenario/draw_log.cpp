#include "scenario/draw_log.h"

#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace simhost {

void appendDrawLogLine(std::string& out, std::size_t frame, double t, const DrawCall& call) {
    // Plugin text may hold any bytes: control characters are escaped and bytes that are not
    // UTF-8 become U+FFFD, so every line stays JSON. Numbers keep fmt's shortest round-trip form.
    const std::string text = nlohmann::json(call.text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    fmt::format_to(
        std::back_inserter(out),
        "{{\"frame\":{},\"t\":{},\"text\":{},\"x\":{},\"y\":{},\"scale\":[{},{}],\"color\":[{},{},{},{}]}}\n", frame, t,
        text, call.position.X, call.position.Y, call.scaleX, call.scaleY, call.color.R, call.color.G, call.color.B,
        call.color.A);
}

}  // namespace simhost
