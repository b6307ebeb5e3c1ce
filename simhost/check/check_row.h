// `simhost check`: its row of the command table.
#pragma once

#include "command/command_row.h"

namespace simhost {

CommandRow checkRow();

}  // namespace simhost
