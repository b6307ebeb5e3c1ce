#include "game/arena.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "game/rounded_arena.h"

namespace simhost {

namespace {

// A box's open side: whatever lies beyond a wall is in it, however far (a ball written a long way
// outside the arena is in the solid and leaves it by the wall's face, back into the arena).
constexpr double far = std::numeric_limits<double>::infinity();

std::vector<SolidBox> makeSolids() {
    const double halfWidth = arenaHalfWidth;
    const double halfLength = arenaHalfLength;
    std::vector<SolidBox> solids = {
        {{-far, -far, -far}, {far, far, arenaFloor}},
        {{-far, -far, arenaCeiling}, {far, far, far}},
        {{halfWidth, -far, -far}, {far, far, far}},
        {{-far, -far, -far}, {-halfWidth, far, far}},
    };
    // Each back wall around its goal's mouth, and the goal's back.
    for (const double side : {-1.0, 1.0}) {
        const auto beyond = [&](double fromY, Vec3 low, Vec3 high, BoxFace exit) {
            const double near = side * fromY;
            low.y = side > 0 ? near : -far;
            high.y = side > 0 ? far : near;
            solids.push_back({low, high, exit});
        };
        const BoxFace towardField = side > 0 ? LowY : HighY;
        beyond(halfLength, {-far, 0, -far}, {-goalHalfWidth, 0, far}, towardField);
        beyond(halfLength, {goalHalfWidth, 0, -far}, {far, 0, far}, towardField);
        beyond(halfLength, {-goalHalfWidth, 0, goalHeight}, {goalHalfWidth, 0, far}, towardField);
        // Behind the goal's back: forward, into the goal or, beside it, into the wall around it.
        beyond(halfLength + goalDepth, {-far, 0, -far}, {far, 0, far}, towardField);
    }
    return solids;
}

const std::vector<SolidBox>& solids() {
    static const std::vector<SolidBox> made = makeSolids();
    return made;
}

constexpr double inverseRootTwo = 0.70710678118654752440084436210485;

}  // namespace

SurfaceContact nearestOf(const SolidBox& box, Vec3 p) {
    const Vec3 q{std::clamp(p.x, box.low.x, box.high.x), std::clamp(p.y, box.low.y, box.high.y),
                 std::clamp(p.z, box.low.z, box.high.z)};
    const Vec3 d = p - q;
    const double distance = length(d);
    if (distance > 0.0) return {q, d / distance};
    const double depths[6] = {p.x - box.low.x,  box.high.x - p.x, p.y - box.low.y,
                              box.high.y - p.y, p.z - box.low.z,  box.high.z - p.z};
    int face = box.exit;
    if (box.exit == NearestFace) {
        face = 0;
        for (int i = 1; i < 6; ++i) {
            if (depths[i] < depths[face]) face = i;
        }
    }
    const double out = face % 2 == 0 ? -1.0 : 1.0;
    Vec3 normal;
    Vec3 point = p;
    switch (face / 2) {
        case 0:
            normal.x = out;
            point.x = out < 0 ? box.low.x : box.high.x;
            break;
        case 1:
            normal.y = out;
            point.y = out < 0 ? box.low.y : box.high.y;
            break;
        default:
            normal.z = out;
            point.z = out < 0 ? box.low.z : box.high.z;
            break;
    }
    return {point, normal};
}

std::vector<Vector> kickoffSpots(int team, float height) {
    std::vector<Vector> spots;
    if (team != 0 && team != 1) return spots;
    for (const Vector2F place : kickoffSpotPlaces) {
        // Turned half a turn: 0 − x, so that a spot on the axis stays at +0.
        spots.push_back(team == 0 ? Vector{place.X, place.Y, height} : Vector{0.0F - place.X, 0.0F - place.Y, height});
    }
    return spots;
}

Vector goalLocation(int team) {
    if (team != 0 && team != 1) return Vector{};
    return Vector{0.0F, team == 0 ? -arenaHalfLength : arenaHalfLength, static_cast<float>(goalHeight / 2.0)};
}

std::size_t sphereContacts(Vec3 centre, double radius, std::array<SurfaceContact, maxSurfaceContacts>& out) {
    // Clear of the floor, the ceiling and every wall by more than the radius: nothing to ask of the
    // boxes one by one (most of a flight is here).
    const double ax = centre.x < 0.0 ? -centre.x : centre.x;
    const double ay = centre.y < 0.0 ? -centre.y : centre.y;
    if (centre.z > arenaFloor + radius && centre.z < arenaCeiling - radius && ax < arenaHalfWidth - radius &&
        ay < arenaHalfLength - radius && (arenaCornerReach - ax - ay) * inverseRootTwo > radius) {
        return 0;
    }
    std::size_t count = 0;
    for (const SolidBox& solid : solids()) {
        // Most surfaces are far: their distance, squared, rules them out without a root.
        const Vec3 q{std::clamp(centre.x, solid.low.x, solid.high.x), std::clamp(centre.y, solid.low.y, solid.high.y),
                     std::clamp(centre.z, solid.low.z, solid.high.z)};
        if (dot(centre - q, centre - q) >= radius * radius) continue;
        const SurfaceContact contact = nearestOf(solid, centre);
        const Vec3 gap = centre - contact.point;
        // Inside the solid, or nearer its surface than the radius.
        if (dot(gap, contact.normal) < radius && count < out.size()) out[count++] = contact;
    }
    // The corner wall of the centre's quarter: the plane sx·x + sy·y = reach.
    const double sx = centre.x < 0.0 ? -1.0 : 1.0;
    const double sy = centre.y < 0.0 ? -1.0 : 1.0;
    const double inside = (arenaCornerReach - sx * centre.x - sy * centre.y) * inverseRootTwo;
    if (inside < radius && count < out.size()) {
        const Vec3 normal{-sx * inverseRootTwo, -sy * inverseRootTwo, 0.0};
        out[count++] = {centre - normal * inside, normal};
    }
    return count;
}

bool keepOnField(Vec3& point) {
    const Vec3 before = point;
    point.x = std::clamp(point.x, -double{arenaHalfWidth}, double{arenaHalfWidth});
    // Through a goal's mouth it may go on into the goal, and there the goal's sides and back hold it.
    const bool mouth = std::fabs(point.x) <= goalHalfWidth && point.z <= goalHeight;
    const double reach = arenaHalfLength + (mouth ? goalDepth : 0.0);
    point.y = std::clamp(point.y, -reach, reach);
    if (std::fabs(point.y) > arenaHalfLength) point.x = std::clamp(point.x, -goalHalfWidth, goalHalfWidth);
    const double sx = point.x < 0.0 ? -1.0 : 1.0;
    const double sy = point.y < 0.0 ? -1.0 : 1.0;
    const double over = sx * point.x + sy * point.y - arenaCornerReach;
    if (over > 0.0) {
        point.x -= sx * over / 2.0;
        point.y -= sy * over / 2.0;
    }
    return !(point == before);
}

const std::array<Vector, 8>& arenaPlan() {
    static const std::array<Vector, 8> plan = [] {
        const float w = arenaHalfWidth;
        const float l = arenaHalfLength;
        const float cornerY = static_cast<float>(arenaCornerReach) - w;  // where a corner wall meets a side wall
        const float cornerX = static_cast<float>(arenaCornerReach) - l;  // and a back wall
        return std::array<Vector, 8>{{{w, -cornerY, 0},
                                      {w, cornerY, 0},
                                      {cornerX, l, 0},
                                      {-cornerX, l, 0},
                                      {-w, cornerY, 0},
                                      {-w, -cornerY, 0},
                                      {-cornerX, -l, 0},
                                      {cornerX, -l, 0}}};
    }();
    return plan;
}

std::span<const std::pair<Vector, Vector>> arenaEdges() {
    static const std::vector<std::pair<Vector, Vector>> edges = [] {
        const auto f = [](double v) { return static_cast<float>(v); };
        const float l = arenaHalfLength;
        const float top = f(arenaCeiling);
        std::vector<std::pair<Vector, Vector>> made;
        // The floor's outline and the same at the ceiling, the walls' vertical edges between.
        const std::array<Vector, 8>& plan = arenaPlan();
        for (int i = 0; i < 8; ++i) {
            const Vector a = plan[i];
            const Vector b = plan[(i + 1) % 8];
            made.push_back({a, b});
            made.push_back({{a.X, a.Y, top}, {b.X, b.Y, top}});
            made.push_back({a, {a.X, a.Y, top}});
        }
        // The ball's curved joints, where each wall meets the floor and the ceiling, drawn at both
        // ends of the wall; and each goal's rounded back at both sides of the goal.
        const auto arc = [&](Vec3 centre, Vec3 from, Vec3 to) {
            constexpr int pieces = 8;
            Vec3 last = centre + from;
            for (int k = 1; k <= pieces; ++k) {
                const double angle = (std::numbers::pi / 2.0) * k / pieces;
                const Vec3 next = centre + from * std::cos(angle) + to * std::sin(angle);
                made.push_back({last.toVector(), next.toVector()});
                last = next;
            }
        };
        const double radius = arenaJointRadius;
        for (int i = 0; i < 8; ++i) {
            const Vec3 a = Vec3::of(plan[i]);
            const Vec3 b = Vec3::of(plan[(i + 1) % 8]);
            Vec3 out{b.y - a.y, a.x - b.x, 0.0};
            out = out / length(out);
            if (dot(out, a) < 0.0) out = out * -1.0;
            for (const Vec3 end : {a, b}) {
                arc(end - out * radius + Vec3{0, 0, radius}, out * radius, Vec3{0, 0, -radius});
                arc(end - out * radius + Vec3{0, 0, arenaCeiling - radius}, out * radius, Vec3{0, 0, radius});
            }
        }
        for (const double side : {-1.0, 1.0}) {
            for (const double x : {-goalHalfWidth, goalHalfWidth}) {
                const Vec3 axis{x, side * goalBackAxisY, goalBackAxisZ};
                arc(axis, Vec3{0, 0, -goalBackRadius}, Vec3{0, side * goalBackRadius, 0});
                arc(axis, Vec3{0, side * goalBackRadius, 0}, Vec3{0, 0, goalBackRadius});
            }
        }
        for (const float side : {-1.0F, 1.0F}) {
            const float g = f(goalHalfWidth);
            const float h = f(goalHeight);
            const float line = side * l;
            const float back = side * (l + f(goalDepth));
            // The mouth's posts and crossbar, the goal's sides and roof running back, its back frame.
            made.push_back({{-g, line, 0}, {-g, line, h}});
            made.push_back({{g, line, 0}, {g, line, h}});
            made.push_back({{-g, line, h}, {g, line, h}});
            for (const float x : {-g, g}) {
                made.push_back({{x, line, 0}, {x, back, 0}});
                made.push_back({{x, line, h}, {x, back, h}});
                made.push_back({{x, back, 0}, {x, back, h}});
            }
            made.push_back({{-g, back, 0}, {g, back, 0}});
            made.push_back({{-g, back, h}, {g, back, h}});
        }
        return made;
    }();
    return edges;
}

}  // namespace simhost
