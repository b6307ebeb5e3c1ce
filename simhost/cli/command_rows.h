// The command table: every command of simhost's, each declared by its own folder, in the order
// `simhost --help` lists them.
#pragma once

#include <vector>

#include "command/command_row.h"

std::vector<simhost::CommandRow> commandRows();
