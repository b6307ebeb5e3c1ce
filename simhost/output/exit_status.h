// The exit statuses of simhost's commands, one meaning each. The help footers
// and docs/exit-statuses.md are printed from this table.
#pragma once

#include <initializer_list>
#include <string>

namespace simhost {

enum ExitStatus : int {
    exitSuccess = 0,
    exitPluginNotLoaded = 1,     // the plugin did not load
    exitChecksFailed = 1,        // check: a check failed, crashed or timed out (the same status as above)
    exitBadInput = 2,            // bad arguments, a bad scenario, script or config file
    exitExpectationsUnmet = 3,   // the run finished, but drew otherwise than --expect, or (--strict) logged an error
    exitOutputFailed = 4,        // an output could not be written: the message names the file and the reason
    exitPluginEndedProcess = 5,  // a plugin ended the process while its code ran
    exitNoDisplay = 6,           // play: no display, or no window could be opened on it
    exitExpectFailed = 7,        // run: an expect event of the scenario did not hold
};

struct ExitStatusMeaning {
    ExitStatus status;
    const char* meaning;
};

inline constexpr ExitStatusMeaning exitStatusMeanings[] = {
    {exitSuccess, "success"},
    {exitPluginNotLoaded, "a plugin did not load (check: a check failed)"},
    {exitBadInput, "bad arguments, or a bad scenario, script, config or expected-draws file"},
    {exitExpectationsUnmet,
     "the run finished but its draws differ from --expect, or (--strict) it logged an error line"},
    {exitOutputFailed,
     "an output could not be written (the line names the file and the reason: a full disk, a file-size "
     "limit; a log cut short ends on its last whole line), or memory ran out during the run"},
    {exitPluginEndedProcess, "a plugin ended the process (exit(), _exit() or the like from its code)"},
    {exitNoDisplay,
     "no display to open a window on (DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER unset), or the "
     "window could not be opened"},
    {exitExpectFailed, "an expect event of the scenario did not hold (each failed part is a line on stderr)"},
};

// What `status` means, from the table; for a number not in it, says so.
const char* exitStatusMeaning(int status);

// "Exit status:" and a line a status ("  0  success") for those a command can end with, for its help.
std::string exitStatusHelp(std::initializer_list<ExitStatus> statuses);

}  // namespace simhost
