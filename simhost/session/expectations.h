// A scenario's expect events, checked once their frame has played: the world, the frame's draws,
// and the console lines and fired functions since the expect before, against what each expects.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "canvas/recording_canvas.h"
#include "core/host.h"
#include "scenario/scenario.h"

namespace simhost {

// What the host did that an expect looks back on: its console lines and the functions it fired.
struct SinceLastExpect {
    std::vector<std::string> consoleLines;  // as written
    std::vector<std::string> fired;         // function names, in firing order
};

// The text among `draws` whose cell's centre is nearest `point`, or null when no draw has `text`.
const DrawCall* nearestText(const std::vector<DrawCall>& draws, const std::string& text, Vector2F point);
// The centre of a draw's cell or box (a line's midpoint).
Vector2F centreOf(const DrawCall& call);

class ExpectationCheck {
public:
    // Hears the host's console and the functions it fires from now on.
    ExpectationCheck(Host& host, const Scenario& scenario);
    ExpectationCheck(const ExpectationCheck&) = delete;
    ExpectationCheck& operator=(const ExpectationCheck&) = delete;

    // The expect events due by time t not yet checked, checked against the frame just played
    // (`draws` its draws): a line for each part that failed, "expect failed: FILE: events[I] at T s
    // (frame K): MESSAGE: what was found".
    std::vector<std::string> check(std::size_t frame, double t, const std::vector<DrawCall>& draws);

    std::size_t checkedCount() const { return checked; }
    std::size_t uncheckedCount() const { return byTime.size() - next; }
    std::size_t failedCount() const { return failed; }

private:
    Host& host;
    const Scenario& scenario;
    std::vector<std::size_t> byTime;  // the expect events' indices, by time (ties in file order)
    std::size_t next = 0;
    std::shared_ptr<SinceLastExpect> seen;  // shared with the host's observers, which may outlive this
    std::size_t checked = 0;
    std::size_t failed = 0;
};

}  // namespace simhost
