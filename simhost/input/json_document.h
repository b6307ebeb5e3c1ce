// JSON input with a nesting limit checked while the text is parsed, so that a
// file of a hundred thousand nested arrays is refused instead of overflowing
// the stack in whatever later copies, compares or prints the document.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace simhost {

// The deepest nesting of arrays and objects any JSON input may have.
inline constexpr int jsonDepthLimit = 256;

// Parses `text`; throws InputError naming `file` and the line and column of a
// syntax error, or the depth where the nesting limit was passed. `firstLine` is
// the line of the file that `text` starts on, for inputs read a line at a time.
nlohmann::ordered_json parseJsonDocument(const std::string& text, const std::filesystem::path& file,
                                         std::size_t firstLine = 1);

}  // namespace simhost
