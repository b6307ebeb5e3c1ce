// Reading a JSON document that a user wrote (a scenario, a play script) with
// one-line refusals: every accessor checks the value's type and range and names
// the file and the JSON path of what it refuses.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "input/echo.h"
#include "input/input_error.h"
#include "pluginsdk/value_types.h"

namespace simhost {

using Json = nlohmann::ordered_json;

// A JSON value as an error line quotes it: its type and at most about 40 characters of it.
inline std::string describe(const Json& value) {
    // A string is cut before it is quoted: it may be the size of the whole file.
    if (value.is_string()) return fmt::format("string \"{}\"", echoed(value.get_ref<const std::string&>(), 37));
    if (value.is_null()) return "null";
    std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
    if (text.size() > 40) {
        text.resize(37);
        text += "...";
    }
    return fmt::format("{} {}", value.type_name(), text);
}

// Walks one document, keeping the file name for every message; each refusal is an `Error` (an
// InputError or a kind of one) of one line: file, JSON path, what was expected, what was found.
template <typename Error = InputError>
class JsonReader {
public:
    explicit JsonReader(const std::filesystem::path& file) : file(file.string()) {}

    [[noreturn]] void fail(const std::string& path, std::string_view expected, const Json& found) const {
        throw Error(fmt::format("{}: {}: expected {}, found {}", file, path, expected, describe(found)));
    }
    [[noreturn]] void fail(const std::string& path, std::string_view message) const {
        throw Error(fmt::format("{}: {}: {}", file, path, message));
    }

    void object(const Json& value, const std::string& path, std::span<const std::string_view> keys) const {
        if (!value.is_object()) fail(path, "an object", value);
        for (const auto& [key, member] : value.items()) {
            bool known = false;
            for (const auto k : keys) known = known || key == k;
            if (!known) {
                std::string allowed;
                for (const auto k : keys) allowed += (allowed.empty() ? "" : ", ") + std::string(k);
                fail(path + "." + echoed(key, 40), fmt::format("no such key (allowed here: {})", allowed));
            }
        }
    }

    const Json& array(const Json& value, const std::string& path) const {
        if (!value.is_array()) fail(path, "an array", value);
        return value;
    }

    double number(const Json& value, const std::string& path) const {
        if (!value.is_number()) fail(path, "a number", value);
        const double result = value.get<double>();
        if (!std::isfinite(result)) fail(path, "a finite number", value);
        return result;
    }

    std::string text(const Json& value, const std::string& path) const {
        if (!value.is_string()) fail(path, "a string", value);
        return value.get<std::string>();
    }

    bool flag(const Json& value, const std::string& path) const {
        if (!value.is_boolean()) fail(path, "true or false", value);
        return value.get<bool>();
    }

    Vector vector3(const Json& value, const std::string& path) const {
        if (!value.is_array() || value.size() != 3) fail(path, "an array of three numbers [x, y, z]", value);
        // A coordinate is a float in the game: one beyond a float's range would read as infinite.
        const auto coordinate = [&](std::size_t i) {
            const std::string at = fmt::format("{}[{}]", path, i);
            const double v = number(value[i], at);
            if (std::fabs(v) > std::numeric_limits<float>::max()) fail(at, "a number within a float's range", value[i]);
            return static_cast<float>(v);
        };
        return Vector{coordinate(0), coordinate(1), coordinate(2)};
    }

    Rotator rotator(const Json& value, const std::string& path) const {
        if (!value.is_array() || value.size() != 3) fail(path, "an array of three numbers [pitch, yaw, roll]", value);
        auto unit = [&](std::size_t i) {
            const double v = number(value[i], fmt::format("{}[{}]", path, i));
            if (std::fabs(v) > std::numeric_limits<std::int32_t>::max()) {
                fail(fmt::format("{}[{}]", path, i), "a rotation within the 32-bit range", value[i]);
            }
            return static_cast<std::int32_t>(std::lround(v));
        };
        return Rotator{unit(0), unit(1), unit(2)};
    }

    // Checks that times rise strictly down a list; `item` names its entries ("keyframe", "point").
    void rising(double t, double previous, std::size_t index, const char* item, const std::string& path,
                const Json& found) const {
        if (index > 0 && t <= previous)
            fail(path, fmt::format("a time after the previous {}'s {}", item, previous), found);
    }

private:
    std::string file;
};

}  // namespace simhost
