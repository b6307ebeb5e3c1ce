// The arena as the ball meets it: the floor, the ceiling and the walls joined by curved joints of
// one radius (a quarter circle where the floor or the ceiling meets a wall, the same where two
// walls meet, a ball's corner where three do), and each goal's back a half pipe. Cars meet the
// flat arena of game/arena.h. Only +, −, ×, ÷ and square roots, so the ball is the same to the bit
// on every build.
#pragma once

#include <array>
#include <cstddef>

#include "game/arena.h"
#include "game/vec3.h"

namespace simhost {

inline constexpr double arenaJointRadius = 250.0;
// A goal's back: a half pipe whose axis runs along x behind the goal line, from its floor step to
// the wall under its roof.
inline constexpr double goalBackAxisY = 5762.0;  // |y| of the axis
inline constexpr double goalBackAxisZ = 258.0;
inline constexpr double goalBackRadius = 237.0;

// Every surface of the rounded arena within `radius` of `centre` (or that the centre is beyond),
// as sphereContacts gives them: the surface's nearest point and its normal into the arena.
std::size_t roundedSphereContacts(Vec3 centre, double radius, std::array<SurfaceContact, maxSurfaceContacts>& out);

}  // namespace simhost
