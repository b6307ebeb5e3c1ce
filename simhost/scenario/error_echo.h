// Error lines as the terminal sees them during a run or a window session: each
// distinct line once, when it is first logged, and at the end how often the
// repeated ones came. A plugin that throws every frame is one line on stderr,
// not thousands; the console log still holds every one.
#pragma once

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace simhost {

class ErrorEcho {
public:
    explicit ErrorEcho(std::ostream& err) : err(err) {}

    void note(const std::string& line);
    // "error line logged N times: LINE" for each line that came more than once, in first-seen order.
    void printRepeats() const;

    std::size_t total() const { return lines; }
    std::size_t distinct() const { return counts.size() + untracked; }

private:
    std::ostream& err;
    std::map<std::string, std::size_t> counts;
    std::vector<const std::string*> order;
    std::size_t lines = 0;
    std::size_t untracked = 0;  // distinct lines beyond what is kept, shown but not counted
};

}  // namespace simhost
