#include "scenario/draw_log.h"

#include <iterator>

#include <fmt/format.h>

namespace simhost {

namespace {

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

void appendDrawLogLine(std::string& out, std::size_t frame, double t, const DrawCall& call) {
    fmt::format_to(std::back_inserter(out), "{{\"frame\":{},\"t\":{},\"text\":", frame, t);
    appendJsonString(out, call.text);
    fmt::format_to(std::back_inserter(out), ",\"x\":{},\"y\":{},\"scale\":[{},{}],\"color\":[{},{},{},{}]}}\n",
                   call.position.X, call.position.Y, call.scaleX, call.scaleY, call.color.R, call.color.G, call.color.B,
                   call.color.A);
}

}  // namespace simhost
