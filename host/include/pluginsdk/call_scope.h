// How long a handle given to a plugin call lives. A car passed to a hook, the
// canvas passed to a drawable and the match read during a call all end with
// that call: a plugin that keeps one and uses it later gets std::logic_error
// ("CarWrapper used after its call") instead of reading freed memory.
//
// The host brackets every call into a plugin with beginPluginCall and
// endPluginCall; calls may nest. Plugins never call these.
#pragma once

#include <cstdint>

#include "pluginsdk/export.h"

namespace pluginsdk {

PLUGINSDK_API void beginPluginCall();
// Ends the outermost call: every call-scoped handle made during it stops working.
PLUGINSDK_API void endPluginCall();
// Changes each time an outermost plugin call ends; a handle remembers the value it was made under.
PLUGINSDK_API std::uint64_t pluginCallEpoch();

}  // namespace pluginsdk
