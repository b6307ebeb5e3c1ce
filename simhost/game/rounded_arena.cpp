#include "game/rounded_arena.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace simhost {

namespace {

constexpr double far = std::numeric_limits<double>::infinity();
constexpr double rootTwo = 1.4142135623730950488016887242097;

// The solids of a goal the curved walls leave to boxes: the back wall around its mouth (beside it,
// above it: the posts, the crossbar, the goal's sides and roof), left toward the field; and, behind
// the half pipe, the wall from the pipe's top to the roof and the step from the floor to the pipe's
// foot. The mouth's boxes come first, `mouthBoxCount` of them.
constexpr std::size_t mouthBoxCount = 6;
std::vector<SolidBox> makeGoalBoxes() {
    std::vector<SolidBox> mouth;
    std::vector<SolidBox> back;
    const double pipeTop = goalBackAxisZ + goalBackRadius;
    const double pipeBottom = goalBackAxisZ - goalBackRadius;
    for (const double side : {-1.0, 1.0}) {
        const BoxFace towardField = side > 0 ? LowY : HighY;
        const auto beyond = [&](std::vector<SolidBox>& into, double fromY, Vec3 low, Vec3 high, BoxFace exit) {
            low.y = side > 0 ? fromY : -far;
            high.y = side > 0 ? far : -fromY;
            into.push_back({low, high, exit});
        };
        beyond(mouth, arenaHalfLength, {-far, 0, -far}, {-goalHalfWidth, 0, far}, towardField);
        beyond(mouth, arenaHalfLength, {goalHalfWidth, 0, -far}, {far, 0, far}, towardField);
        beyond(mouth, arenaHalfLength, {-goalHalfWidth, 0, goalHeight}, {goalHalfWidth, 0, far}, towardField);
        beyond(back, goalBackAxisY, {-goalHalfWidth, 0, pipeTop}, {goalHalfWidth, 0, goalHeight}, NearestFace);
        beyond(back, goalBackAxisY, {-goalHalfWidth, 0, -far}, {goalHalfWidth, 0, pipeBottom}, NearestFace);
    }
    mouth.insert(mouth.end(), back.begin(), back.end());
    return mouth;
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
    const double along = std::clamp(x - (x + y - c) / 2.0, std::max(c - b, 0.0), a);
    consider(along, c - along);
    if (b < far) consider(std::min(x, c - b), b);
}

// Beside a goal's mouth the floor's joint with the back wall ends square at the post's plane,
// |x| = the mouth's half width. A centre in the mouth near that plane and in the joint's reach
// (folded to x, y >= 0: `ax`, `ay`, `z`) meets the joint's cut end: its face, where the centre is
// behind the joint's curve, else the curve's edge in that plane.
bool postEdgeContact(double ax, double ay, double z, double radius, Vec3& point, Vec3& normal) {
    const double jointY = arenaHalfLength - arenaJointRadius;
    const double jointZ = arenaFloor + arenaJointRadius;
    if (ax + radius <= goalHalfWidth || ay <= jointY || ay > arenaHalfLength || z >= jointZ) return false;
    const double dy = ay - jointY;
    const double dz = z - jointZ;
    const double fromAxis = std::sqrt(dy * dy + dz * dz);
    if (fromAxis > arenaJointRadius) {
        if (goalHalfWidth - ax >= radius) return false;
        point = Vec3{goalHalfWidth, ay, z};
        normal = Vec3{-1.0, 0.0, 0.0};
        return true;
    }
    const Vec3 edge{goalHalfWidth, jointY + dy * arenaJointRadius / fromAxis,
                    jointZ + dz * arenaJointRadius / fromAxis};
    const Vec3 gap = Vec3{ax, ay, z} - edge;
    const double distance = length(gap);
    if (distance >= radius || distance == 0.0) return false;
    point = edge;
    normal = gap / distance;
    return true;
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
    if (ax < goalHalfWidth && ay > goalBackAxisY && centre.z > pipeBottom && centre.z < pipeTop) {
        const double dy = ay - goalBackAxisY;
        const double dz = centre.z - goalBackAxisZ;
        const double distance = std::sqrt(dy * dy + dz * dz);
        if (distance > goalBackRadius - radius) {
            const Vec3 normal{0.0, -sy * dy / distance, -dz / distance};
            const Vec3 axis{centre.x, sy * goalBackAxisY, goalBackAxisZ};
            add({axis - normal * goalBackRadius, normal});
        }
    }
    if (mouth) {
        Vec3 point;
        Vec3 normal;
        if (postEdgeContact(ax, ay, centre.z, radius, point, normal)) {
            add({Vec3{sx * point.x, sy * point.y, point.z}, Vec3{sx * normal.x, sy * normal.y, normal.z}});
        }
    }
    // The goal's boxes: the mouth's for a centre in the mouth (elsewhere the back wall is the joints'
    // surface), those behind the pipe for a centre near them.
    if (ay > arenaHalfLength - radius) {
        const std::vector<SolidBox>& boxes = goalBoxes();
        const std::size_t last = ay > goalBackAxisY - radius ? boxes.size() : mouthBoxCount;
        for (std::size_t i = mouth ? 0 : mouthBoxCount; i < last; ++i) {
            const SolidBox& box = boxes[i];
            // Most are far: their distance, squared, rules them out without a root.
            const Vec3 q{std::clamp(centre.x, box.low.x, box.high.x), std::clamp(centre.y, box.low.y, box.high.y),
                         std::clamp(centre.z, box.low.z, box.high.z)};
            if (dot(centre - q, centre - q) < radius * radius) add(nearestOf(box, centre));
        }
    }
    return count;
}

}  // namespace simhost
