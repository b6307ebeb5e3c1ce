#include "input/json_document.h"

#include <algorithm>

#include <fmt/format.h>

#include "input/input_error.h"

namespace simhost {

namespace {

using Json = nlohmann::ordered_json;

struct TooDeep {};

// The nesting limit checked in a pass of its own that builds nothing: the library's parser callback,
// which could check it while the document is built, walks a whole array again each time an object
// in it ends, so that an array of many objects took time in the square of its length.
class DepthCheck final : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return deeper(); }
    bool end_object() override { return shallower(); }
    bool start_array(std::size_t) override { return deeper(); }
    bool end_array() override { return shallower(); }
    bool key(string_t&) override { return true; }
    // A syntax error is left to the parse that follows, which says where it is.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool deeper() {
        if (++depth > jsonDepthLimit) throw TooDeep{};
        return true;
    }
    bool shallower() {
        --depth;
        return true;
    }
    int depth = 0;
};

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
    try {
        DepthCheck depth;
        Json::sax_parse(text, &depth);
        return Json::parse(text);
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
