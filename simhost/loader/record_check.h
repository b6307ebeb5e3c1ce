// The checks a module's exported record must pass before anything in it is
// called: the API version first, then the texts and the two functions. The
// loader refuses a module with the first problem; the checker reports it.
#pragma once

#include <optional>
#include <string>

#include "pluginsdk/plugin.h"

namespace simhost {

// The first problem with the record (null: the module exports none), or nothing when it is usable.
std::optional<std::string> recordProblem(const PluginExportRecord* record);

}  // namespace simhost
