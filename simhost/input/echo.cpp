/*
 * Makes arbitrary bytes printable. Printable ASCII passes through, and newline, tab and carriage
 * return become two-character escapes. A well-formed UTF-8 sequence is kept whole unless it
 * encodes a C1 control; any other byte becomes "\xNN". Output stops before the escape that would
 * pass the budget, and a note gives how many input bytes were dropped. The three public functions
 * differ only in that budget.
 */
#include "input/echo.h"

#include <fmt/format.h>

namespace simhost {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8Sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Callers pass a non-empty view, so reading byte 0 is in range.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t point = 0;
    // Starting at 0xC2 rejects overlong two-byte forms: C0 80 would encode U+0000.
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
    // A sequence cut off by the end of the text is refused.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // E0 80 80 gives point 0, below 0x800, so it is overlong; F4 90 80 80 passes the lead check
    // but exceeds 0x10FFFF below.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    // C1 controls (U+0080 to U+009F) include the eight-bit escape introducer.
    const bool c1Control = point >= 0x80 && point <= 0x9F;
    if (overlong || surrogate || c1Control || point > 0x10FFFF) return 0;
    return length;
}

// Appends `text` escaped while the output stays within `budget` characters; returns how many input bytes went in.
std::size_t appendEscaped(std::string& out, std::string_view text, std::size_t budget) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string piece;
        std::size_t length = 1;
        // DEL (0x7F) is excluded and falls through to "\x7f".
        if (c >= 0x20 && c < 0x7F) {
            piece = static_cast<char>(c);
        } else if (c == '\n') {
            piece = "\\n";
        } else if (c == '\t') {
            piece = "\\t";
        } else if (c == '\r') {
            piece = "\\r";
        } else if (const std::size_t sequence = c >= 0x80 ? utf8Sequence(text.substr(i)) : 0; sequence != 0) {
            piece = text.substr(i, sequence);
            length = sequence;
        } else {
            piece = fmt::format("\\x{:02x}", c);
        }
        // An escape is never split, so the output may stop short of the budget.
        if (out.size() + piece.size() > budget) break;
        out += piece;
        i += length;
    }
    return i;
}

}  // namespace

std::string echoed(std::string_view text, std::size_t limit) {
    std::string out;
    const std::size_t taken = appendEscaped(out, text, limit);
    // The note is added after the budget, so the result can exceed `limit`: 300 bytes of 'a' with
    // limit 200 give 200 characters plus "... (100 bytes cut)".
    if (taken < text.size()) out += fmt::format("... ({} bytes cut)", text.size() - taken);
    return out;
}

// Cut at 64 characters.
std::string echoedName(std::string_view name) { return echoed(name, 64); }

// Cut at 1000 characters.
std::string terminalLine(std::string_view line) { return echoed(line, 1000); }

}  // namespace simhost
