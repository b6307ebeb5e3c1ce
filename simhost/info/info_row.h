// `simhost info` and `simhost hooks`: their rows of the command table.
#pragma once

#include "command/command_row.h"

namespace simhost {

CommandRow infoRow();
CommandRow hooksRow();

}  // namespace simhost
