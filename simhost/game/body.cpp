/*
 * Checks a plugin's vector write for NaN or infinity and, when it refuses one, reports it through
 * the optional callback.
 */
#include "game/body.h"

#include <fmt/format.h>

#include "game/vec3.h"

namespace simhost {

namespace {

std::string text(Vector v) { return fmt::format("({}, {}, {})", v.X, v.Y, v.Z); }

}  // namespace

bool writable(const RefusedWrite* refused, const char* call, Vector value) {
    if (finite(value)) return true;
    // The refusal is reported only when a non-empty callback is given; the write is refused either
    // way.
    if (refused && *refused) {
        (*refused)(fmt::format("{} refused {}: every component must be a finite number", call, text(value)));
    }
    return false;
}

}  // namespace simhost
