#include "suite/markup_text.h"

#include <cstdint>

namespace simhost {

namespace {

constexpr char32_t replacement = 0xFFFD;

// The code point starting at `text[at]`, and how many bytes it takes; a byte that does not start
// a well-formed UTF-8 sequence (an overlong form, an encoded surrogate, past U+10FFFF) is one
// byte of U+FFFD.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return {first, 1};
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2, point = first & 0x1F, least = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, point = first & 0x0F, least = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, point = first & 0x07, least = 0x10000;
    } else {
        return {replacement, 1};
    }
    if (at + length > text.size()) return {replacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {replacement, 1};
        point = (point << 6) | (byte(i) & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {replacement, 1};
    return {point, length};
}

// The characters XML 1.0 allows in a document.
bool allowedInXml(char32_t point) {
    return point == 0x9 || point == 0xA || point == 0xD || (point >= 0x20 && point <= 0xD7FF) ||
           (point >= 0xE000 && point <= 0xFFFD) || (point >= 0x10000 && point <= 0x10FFFF);
}

std::string markup(std::string_view text, bool attribute) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [point, length] = decodeAt(text, at);
        switch (point) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            // In an attribute a parser turns a raw newline or tab into a space: kept as references.
            case '\n':
                escaped += attribute ? "&#10;" : "\n";
                break;
            case '\t':
                escaped += attribute ? "&#9;" : "\t";
                break;
            case '\r':
                escaped += "&#13;";
                break;
            default:
                if (!allowedInXml(point) || point == replacement) {
                    escaped += "\xEF\xBF\xBD";  // U+FFFD
                } else {
                    escaped.append(text.substr(at, length));
                }
        }
        at += length;
    }
    return escaped;
}

}  // namespace

std::string markupText(std::string_view text) { return markup(text, false); }
std::string markupAttribute(std::string_view text) { return markup(text, true); }

}  // namespace simhost
