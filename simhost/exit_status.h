// The exit statuses of simhost's commands, one meaning each, as `--help` and
// the README list them.
#pragma once

#include "loader/plugin_call.h"

namespace simhost {

enum ExitStatus : int {
    exitSuccess = 0,
    exitPluginNotLoaded = 1,    // the plugin did not load (check: a check failed; play: no window)
    exitBadInput = 2,           // bad arguments, a bad scenario, script or config file
    exitExpectationsUnmet = 3,  // the run finished, but drew otherwise than --expect, or (--strict) logged an error
    exitOutputFailed = 4,       // an output could not be written: the message names the file and the reason
    exitPluginEndedProcess = pluginEndedProcessStatus,  // a plugin called exit() while its code ran
};

}  // namespace simhost
