#include "game/rounded_arena.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace simhost {

namespace {

constexpr double far = std::numeric_limits<double>::infinity();
constexpr double rootTwo = 1.4142135623730950488016887242097;

// The solids of a goal the curved walls leave to boxes: the back wall around its mouth (beside it,
// above it), left toward the field; and, behind the half pipe, the wall from the pipe's top to the
// roof and the step from the floor to the pipe's bottom.
std::vector<SolidBox> makeGoalBoxes() {
    std::vector<SolidBox> boxes;
    const double pipeTop = goalBackAxisZ + goalBackRadius;
    const double pipeBottom = goalBackAxisZ - goalBackRadius;
    for (const double side : {-1.0, 1.0}) {
        const BoxFace towardField = side > 0 ? LowY : HighY;
        const auto beyond = [&](double fromY, Vec3 low, Vec3 high, BoxFace exit) {
            low.y = side > 0 ? fromY : -far;
            high.y = side > 0 ? far : -fromY;
            boxes.push_back({low, high, exit});
        };
        beyond(arenaHalfLength, {-far, 0, -far}, {-goalHalfWidth, 0, far}, towardField);
        beyond(arenaHalfLength, {goalHalfWidth, 0, -far}, {far, 0, far}, towardField);
        beyond(arenaHalfLength, {-goalHalfWidth, 0, goalHeight}, {goalHalfWidth, 0, far}, towardField);
        beyond(goalBackAxisY, {-goalHalfWidth, 0, pipeTop}, {goalHalfWidth, 0, goalHeight}, NearestFace);
        beyond(goalBackAxisY, {-goalHalfWidth, 0, -far}, {goalHalfWidth, 0, pipeBottom}, NearestFace);
    }
    return boxes;
}

const std::vector<SolidBox>& goalBoxes() {
    static const std::vector<SolidBox> made = makeGoalBoxes();
    return made;
}

// The nearest point to (x, y) of the floor plan shrunk by the joints' radius, in the quarter
// x, y >= 0: inside x <= a, y <= b (b infinite across a goal's mouth) and x + y <= c.
void nearestOnShrunkPlan(double x, double y, double b, double& qx, double& qy) {
    const double a = arenaHalfWidth - arenaJointRadius;
    const double c = arenaCornerReach - arenaJointRadius * rootTwo;
    if (x <= a && y <= b && x + y <= c) {
        qx = x;
        qy = y;
        return;
    }
    // The nearest of the three edges' nearest points: the side, the corner, the back.
    double best = far;
    const auto consider = [&](double px, double py) {
        const double d = (x - px) * (x - px) + (y - py) * (y - py);
        if (d < best) {
            best = d;
            qx = px;
            qy = py;
        }
    };
    consider(a, std::min(y, c - a));
    const double along = std::clamp(x - (x + y - c) / 2.0, c - b, a);
    consider(along, c - along);
    if (b < far) consider(std::min(x, c - b), b);
}

}  // namespace

std::size_t roundedSphereContacts(Vec3 centre, double radius, std::array<SurfaceContact, maxSurfaceContacts>& out) {
    std::size_t count = 0;
    const auto add = [&](const SurfaceContact& contact) {
        if (count < out.size()) out[count++] = contact;
    };
    const double sx = centre.x < 0.0 ? -1.0 : 1.0;
    const double sy = centre.y < 0.0 ? -1.0 : 1.0;
    const double ax = sx * centre.x;
    const double ay = sy * centre.y;
    // The walls, the floor and the ceiling: the ball's centre keeps within R − radius of the field
    // shrunk by the joints' radius R. Across a goal's mouth and in the goal the back wall is the
    // goal's (its boxes, its pipe).
    const bool mouth = ax < goalHalfWidth && centre.z < goalHeight;
    const double back = mouth ? far : arenaHalfLength - arenaJointRadius;
    double qx = 0.0;
    double qy = 0.0;
    nearestOnShrunkPlan(ax, ay, back, qx, qy);
    const double qz = std::clamp(centre.z, arenaFloor + arenaJointRadius, arenaCeiling - arenaJointRadius);
    const Vec3 core{sx * qx, sy * qy, qz};
    const Vec3 fromCore = centre - core;
    const double reach = arenaJointRadius - radius;
    const double squared = dot(fromCore, fromCore);
    if (squared > reach * reach) {
        const double distance = std::sqrt(squared);
        const Vec3 normal = fromCore / -distance;
        add({core - normal * arenaJointRadius, normal});
    }
    // In a goal, past the axis of its back: the half pipe holds the centre within its radius less
    // the ball's of the axis.
    const double pipeTop = goalBackAxisZ + goalBackRadius;
    const double pipeBottom = goalBackAxisZ - goalBackRadius;
    if (ay > goalBackAxisY && centre.z > pipeBottom && centre.z < pipeTop) {
        const double dy = ay - goalBackAxisY;
        const double dz = centre.z - goalBackAxisZ;
        const double distance = std::sqrt(dy * dy + dz * dz);
        if (distance > goalBackRadius - radius) {
            const Vec3 normal{0.0, -sy * dy / distance, -dz / distance};
            const Vec3 axis{centre.x, sy * goalBackAxisY, goalBackAxisZ};
            add({axis - normal * goalBackRadius, normal});
        }
    }
    if (ay > arenaHalfLength - radius) {
        for (const SolidBox& box : goalBoxes()) {
            // Most are far: their distance, squared, rules them out without a root.
            const Vec3 q{std::clamp(centre.x, box.low.x, box.high.x), std::clamp(centre.y, box.low.y, box.high.y),
                         std::clamp(centre.z, box.low.z, box.high.z)};
            if (dot(centre - q, centre - q) < radius * radius) add(nearestOf(box, centre));
        }
    }
    return count;
}

}  // namespace simhost
