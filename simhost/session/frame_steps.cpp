/*
 * Wraps the frame-step table into numbered help text, filling lines greedily up to the given
 * width.
 */
#include "session/frame_steps.h"

#include <sstream>

#include <fmt/format.h>

namespace simhost {

std::string frameStepsText(std::size_t width) {
    std::string text;
    std::size_t line = 0;
    const auto word = [&](const std::string& next) {
        // The first word on a line never breaks, so a word longer than `width` stands alone on its
        // own line.
        if (line != 0 && line + 1 + next.size() > width) {
            text += '\n';
            line = 0;
        } else if (line != 0) {
            text += ' ';
            ++line;
        }
        text += next;
        line += next.size();
    };
    for (std::size_t i = 0; i < frameSteps.size(); ++i) {
        word(std::to_string(i + 1));
        std::istringstream words(frameSteps[i].what);
        std::string each;
        // One word is held back so that the step's last word can carry ';', or '.' after the final
        // step.
        std::string last;
        while (words >> each) {
            if (!last.empty()) word(last);
            last = each;
        }
        word(last + (i + 1 < frameSteps.size() ? ";" : "."));
    }
    return text + '\n';
}

}  // namespace simhost
