// What every moving thing of the match shares: where it is and how it moves, and where a
// plugin's refused write to it is said.
#pragma once

#include <functional>
#include <string>

#include "pluginsdk/value_types.h"

namespace simhost {

// A plugin's write the world refused, in words: "CarWrapper::SetLocation refused (nan, 0, 0): every
// component must be a finite number". Whoever hears it names the plugin.
using RefusedWrite = std::function<void(const std::string& refusal)>;

// Where a thing is and how it moves, as the scenario or the window last set it.
struct Motion {
    Vector location;
    Vector velocity;
    Rotator rotation;
};

// A write's value, unless it has a NaN or infinite component: then it is refused, said, and not made.
bool writable(const RefusedWrite* refused, const char* call, Vector value);

}  // namespace simhost
