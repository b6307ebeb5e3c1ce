#include "input/json_document.h"

#include <algorithm>

#include <fmt/format.h>

#include "input/input_error.h"

namespace simhost {

namespace {

using Json = nlohmann::ordered_json;

struct TooDeep {};

std::string syntaxError(const std::string& text, const std::filesystem::path& file, std::size_t firstLine,
                        const Json::parse_error& error) {
    std::size_t line = firstLine;
    std::size_t column = 1;
    const std::size_t end = std::min<std::size_t>(error.byte == 0 ? 0 : error.byte - 1, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    // The library's text is "[...] parse error at line L, column C: WHAT; last read: 'TEXT'; expected E";
    // the quoted text is the input itself, of any length and with any bytes, so it is dropped.
    std::string reason = error.what();
    if (const auto colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
    if (const auto lastRead = reason.find("; last read: '"); lastRead != std::string::npos) {
        const auto close = reason.find("'; ", lastRead + 14);
        reason.erase(lastRead, close == std::string::npos ? std::string::npos : close + 1 - lastRead);
    }
    return fmt::format("{}:{}:{}: expected valid JSON: {}", file.string(), line, column, reason);
}

}  // namespace

Json parseJsonDocument(const std::string& text, const std::filesystem::path& file, std::size_t firstLine) {
    // The parser itself keeps its stack on the heap; the limit protects what comes after it.
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= jsonDepthLimit) {
            throw TooDeep{};
        }
        return true;
    };
    try {
        return Json::parse(text, limitDepth);
    } catch (const TooDeep&) {
        throw InputError(fmt::format("{}: expected JSON nested at most {} levels deep, found deeper nesting",
                                     file.string(), jsonDepthLimit));
    } catch (const Json::parse_error& error) {
        throw InputError(syntaxError(text, file, firstLine, error));
    } catch (const Json::exception& error) {
        // A number too large for a double is refused with out_of_range rather than a parse error.
        std::string reason = error.what();
        if (const auto bracket = reason.find("] "); bracket != std::string::npos) reason = reason.substr(bracket + 2);
        throw InputError(fmt::format("{}: expected valid JSON: {}", file.string(), reason));
    }
}

}  // namespace simhost
