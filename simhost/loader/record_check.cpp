/*
 * Checks a module's exported record in a fixed order and returns the first problem as one line of
 * text. The order is a null record, then a mismatched API version, then each null text, then the
 * two null functions. A usable record yields nothing.
 */
#include "loader/record_check.h"

#include <utility>

#include <fmt/format.h>

namespace simhost {

std::optional<std::string> recordProblem(const PluginExportRecord* record) {
    if (record == nullptr) return "no 'exports' record exported";
    if (record->apiVersion != PLUGINSDK_API_VERSION) {
        return fmt::format("exports.apiVersion is {}, expected {}", record->apiVersion, PLUGINSDK_API_VERSION);
    }
    // Pairing each text with its field's name lets one loop produce a message such as
    // "exports.className is null, expected a text".
    const std::pair<const char*, const char*> texts[] = {{"sourceFile", record->sourceFile},
                                                         {"className", record->className},
                                                         {"displayName", record->displayName},
                                                         {"versionText", record->versionText}};
    for (const auto& [field, text] : texts) {
        if (text == nullptr) return fmt::format("exports.{} is null, expected a text", field);
    }
    if (record->createInstance == nullptr) return "exports.createInstance is null, expected a function";
    if (record->releaseInstance == nullptr) return "exports.releaseInstance is null, expected a function";
    return std::nullopt;
}

}  // namespace simhost
