// The arena: one definition of its surfaces, its goals and its boost pads,
// which the physics, the pictures, the driving in `play` and the SDK's answers
// all read. Flat surfaces meeting at edges, as cars meet them; the ball meets
// them joined by curved joints (game/rounded_arena.h), which the lines drawn
// include.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "game/vec3.h"
#include "pluginsdk/value_types.h"

namespace simhost {

inline constexpr double arenaFloor = 0.0;
inline constexpr double arenaCeiling = 2044.0;
inline constexpr float arenaHalfWidth = 4096.0F;    // the side walls, x = ±
inline constexpr float arenaHalfLength = 5120.0F;   // the back walls and the goal lines, y = ±
inline constexpr double arenaCornerReach = 8064.0;  // the corner walls, |x| + |y| =
// In each back wall a goal: its mouth, and how deep it runs behind the goal line.
inline constexpr double goalHalfWidth = 892.755;
inline constexpr double goalHeight = 642.775;
inline constexpr double goalDepth = 880.0;
inline constexpr int teamCount = 2;
inline constexpr int noTeam = -1;  // the team of a car that plays for neither

// Team 0 (blue) defends the goal at y = −5120, team 1 (orange) the one at y = +5120.
inline int teamDefending(double y) { return y < 0.0 ? 0 : 1; }
// The centre of `team`'s goal mouth on its goal line; (0, 0, 0) for a team that is not 0 or 1.
Vector goalLocation(int team);

// Where a sphere touches the arena: the nearest point of a surface and the normal there, out of
// the surface into the open arena.
struct SurfaceContact {
    Vec3 point;
    Vec3 normal;
};
inline constexpr std::size_t maxSurfaceContacts = 8;

// The solid beyond a surface, as an axis-aligned box. A point inside leaves by its nearest face, or
// by `exit`: the back wall around a goal's mouth is left toward the field, never through the goal's
// roof or sides (the goal's inside is reached only through its mouth).
enum BoxFace { LowX, HighX, LowY, HighY, LowZ, HighZ, NearestFace };
struct SolidBox {
    Vec3 low;
    Vec3 high;
    BoxFace exit = NearestFace;
};
// The nearest point of the box to `p`, and the normal out of it.
SurfaceContact nearestOf(const SolidBox& box, Vec3 p);
// Every surface the sphere overlaps, in a fixed order; the count written to `out`.
std::size_t sphereContacts(Vec3 centre, double radius, std::array<SurfaceContact, maxSurfaceContacts>& out);

// A point kept on the field floor plan (inside the side, back and corner walls, or in a goal it
// entered through the mouth): true when it had to be moved back.
bool keepOnField(Vec3& point);

// The floor's outline, corner by corner round the field: the side walls cut at the corners.
const std::array<Vector, 8>& arenaPlan();
// The lines the pictures draw: the floor's outline, the corner walls' tops, each goal's frame, and
// the ball's curved joints (at each wall's ends) and each goal's rounded back.
std::span<const std::pair<Vector, Vector>> arenaEdges();

// Where a team's cars start a kickoff, each facing the ball: blue's, on the floor plan; orange's are
// the same turned half a turn about the centre.
inline constexpr Vector2F kickoffSpotPlaces[5] = {
    {-2048, -2560}, {2048, -2560}, {-256, -3840}, {256, -3840}, {0, -4608}};
// The spots of team 0 or 1 at a car's height on the floor (`height`); none for another number.
std::vector<Vector> kickoffSpots(int team, float height);

// The boost pads, in the arena's order: the six large ones (indices 0 to 5), then 28 small ones.
// A car takes a pad when its location is within the pad's radius (3D distance), whatever its boost.
inline constexpr Vector largePadLocations[6] = {{3072, 4096, 73}, {-3072, 4096, 73}, {3584, 0, 73},
                                                {-3584, 0, 73},   {3072, -4096, 73}, {-3072, -4096, 73}};
inline constexpr float padPickupRadius = 208.0F;
inline constexpr float padRespawnSeconds = 10.0F;
inline constexpr float boostLimit = 100.0F;
inline constexpr float smallPadHeight = 70.0F;
inline constexpr float smallPadRadius = 144.0F;
inline constexpr float smallPadBoost = 12.0F;
inline constexpr float smallPadRespawnSeconds = 4.0F;
inline constexpr Vector2F smallPadPlaces[28] = {
    {0, -4240},    {-1792, -4184}, {1792, -4184}, {-940, -3308},  {940, -3308},  {0, -2816},    {-3584, -2484},
    {3584, -2484}, {-1788, -2300}, {1788, -2300}, {-2048, -1036}, {0, -1024},    {2048, -1036}, {-1024, 0},
    {1024, 0},     {-2048, 1036},  {0, 1024},     {2048, 1036},   {-1788, 2300}, {1788, 2300},  {-3584, 2484},
    {3584, 2484},  {0, 2816},      {-940, 3308},  {940, 3308},    {-1792, 4184}, {1792, 4184},  {0, 4240}};

}  // namespace simhost
