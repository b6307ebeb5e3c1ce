// Error lines as the terminal sees them during a run or a window session: each
// distinct line once, when it is first logged, and at the end how often the
// repeated ones came. A plugin that throws every frame is one line on stderr
// (naming the frame it first threw at), not thousands; the console log still
// holds every one.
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

    // An error line, and the key it shares with its repeats (the line without its frame).
    void note(const std::string& line, const std::string& repeatKey);
    // "error line logged N times: LINE" for each line that came more than once, in first-seen order.
    void printRepeats() const;

    std::size_t total() const { return lines; }
    // "12", or "at least 10000" once more distinct lines came than are kept.
    std::string distinctText() const;

private:
    std::ostream& err;
    struct Seen {
        std::size_t count;
        std::string first;  // the line as first logged, with its frame
    };
    std::map<std::string, Seen> counts;  // by the line without its frame
    std::vector<const Seen*> order;
    std::size_t lines = 0;
    bool overflowed = false;  // distinct lines came beyond those kept: they are neither shown nor counted
};

}  // namespace simhost
