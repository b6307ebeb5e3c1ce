/*
 * Turns the header's status table into text: the meaning of one status, and an exit-status section
 * for a command's help with each meaning wrapped under its number.
 */
#include "output/exit_status.h"

#include <sstream>

namespace simhost {

const char* exitStatusMeaning(int status) {
    for (const ExitStatusMeaning& entry : exitStatusMeanings) {
        // The first entry with this number wins; two enumerators share the value 1, and only one
        // table entry carries it, whose meaning mentions both.
        if (static_cast<int>(entry.status) == status) return entry.meaning;
    }
    return "a status simhost does not give";
}

std::string exitStatusHelp(std::initializer_list<ExitStatus> statuses) {
    // A status a line, its meaning wrapped word by word under itself.
    constexpr std::size_t width = 92;
    constexpr const char* indent = "     ";
    std::string text = "Exit status:\n";
    for (const ExitStatus status : statuses) {
        std::string line = "  " + std::to_string(static_cast<int>(status)) + "  ";
        std::istringstream words(exitStatusMeaning(status));
        bool first = true;
        for (std::string word; words >> word; first = false) {
            // A line's first word is never moved, so a word longer than the width stays whole on
            // its own line.
            if (!first && line.size() + 1 + word.size() > width) {
                text += line + "\n";
                line = indent;
                first = true;
            }
            line += (first ? "" : " ") + word;
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace simhost
