// `simhost run`: its row of the command table, and the options it shares with `play`.
#pragma once

#include "command/command_row.h"
#include "session/session_options.h"

namespace simhost {

CommandRow runRow();

// The options of a session, `run`'s and `play`'s alike: plugins, config, logs, frames, the
// backtrace, and `--no-supervise`.
void addSessionOptions(CLI::App& command, SessionOptions& options, bool& noSupervise, const char* configHelp);

}  // namespace simhost
