/*
 * Looks up the text for an exit status and builds a wrapped help sentence from the same table.
 */
#include "core/exit_status.h"

#include <sstream>

namespace simhost {

const char* exitStatusMeaning(int status) {
    for (const ExitStatusMeaning& entry : exitStatusMeanings) {
        if (static_cast<int>(entry.status) == status) return entry.meaning;
    }
    return "a status simhost does not give";
}

// Statuses appear in the order given; one missing from the table adds nothing.
std::string exitStatusHelp(std::initializer_list<ExitStatus> statuses) {
    std::string sentence = "Exit status:";
    const char* separator = " ";
    for (const ExitStatus status : statuses) {
        for (const ExitStatusMeaning& entry : exitStatusMeanings) {
            if (entry.status != status) continue;
            sentence += separator + std::to_string(static_cast<int>(status)) + " " + entry.meaning;
            separator = ", ";
        }
    }
    sentence += ".";
    // Wrapped word by word, as the rest of a help footer is.
    constexpr std::size_t width = 92;
    std::istringstream words(sentence);
    std::string text;
    std::string line;
    // A word moves to a new line when it would push the line past 92 characters; a longer word
    // stands alone on its line, and the result has no final line break.
    for (std::string word; words >> word;) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return text + line;
}

}  // namespace simhost
