// How long a handle given to a plugin call lives. A car passed to a hook, the
// canvas passed to a drawable and the match read during a call all end with
// that call: a plugin that keeps one and uses it later gets std::logic_error
// ("CarWrapper used after its call") instead of reading freed memory.
//
// The host brackets every call into a plugin with its CallScope's begin and
// end; calls may nest. This header is the host's: it is not installed with
// the plugin headers, and the scope is handed out once, to the first caller
// of claimCallScope (the host program, before it loads any module), so a
// plugin that declares these functions itself can still end no call.
#pragma once

#include <cstdint>

#include "pluginsdk/export.h"

namespace pluginsdk {

class PLUGINSDK_API CallScope {
public:
    void begin();
    // Ends the outermost call: every call-scoped handle made during it stops working.
    void end();

private:
    friend PLUGINSDK_API CallScope* claimCallScope();
    CallScope() = default;
};

// The one scope, on the first call; null on every later one.
PLUGINSDK_API CallScope* claimCallScope();
// Changes each time an outermost plugin call ends; a handle remembers the value it was made under.
PLUGINSDK_API std::uint64_t pluginCallEpoch();

}  // namespace pluginsdk
