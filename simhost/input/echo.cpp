#include "input/echo.h"

#include <fmt/format.h>

namespace simhost {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8Sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    // C1 controls (U+0080 to U+009F) include the eight-bit escape introducer.
    const bool c1Control = point >= 0x80 && point <= 0x9F;
    if (overlong || surrogate || c1Control || point > 0x10FFFF) return 0;
    return length;
}

void appendEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? utf8Sequence(text.substr(i)) : 0; length != 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += fmt::format("\\x{:02x}", c);
            ++i;
        }
    }
}

}  // namespace

std::string echoed(std::string_view text, std::size_t limit) {
    std::string out;
    if (text.size() <= limit) {
        appendEscaped(out, text);
        return out;
    }
    // Cut on a character boundary, so that the kept part stays valid UTF-8.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    appendEscaped(out, text.substr(0, cut));
    out += fmt::format("... ({} bytes cut)", text.size() - cut);
    return out;
}

std::string terminalLine(std::string_view line) { return echoed(line, 1000); }

}  // namespace simhost
