#include "game/rounded_arena.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace simhost {

namespace {

constexpr double far = std::numeric_limits<double>::infinity();
constexpr double rootTwo = 1.4142135623730950488016887242097;

// The solids of a goal the curved walls leave to boxes: the back wall around its mouth (beside it,
// above it) and, behind the half pipe, the wall from the pipe's top to the roof and the step from
// the floor to the pipe's bottom. A centre inside the back wall leaves it toward the field, never
// into the goal (whose inside is reached only through its mouth); one inside the others by their
// nearest face.
struct Box {
    Vec3 low;
    Vec3 high;
    bool towardField = false;
};

std::vector<Box> makeGoalBoxes() {
    std::vector<Box> boxes;
    const double pipeTop = goalBackAxisZ + goalBackRadius;
    const double pipeBottom = goalBackAxisZ - goalBackRadius;
    for (const double side : {-1.0, 1.0}) {
        const auto beyond = [&](double fromY, Vec3 low, Vec3 high, bool towardField) {
            low.y = side > 0 ? fromY : -far;
            high.y = side > 0 ? far : -fromY;
            boxes.push_back({low, high, towardField});
        };
        beyond(arenaHalfLength, {-far, 0, -far}, {-goalHalfWidth, 0, far}, true);
        beyond(arenaHalfLength, {goalHalfWidth, 0, -far}, {far, 0, far}, true);
        beyond(arenaHalfLength, {-goalHalfWidth, 0, goalHeight}, {goalHalfWidth, 0, far}, true);
        beyond(goalBackAxisY, {-goalHalfWidth, 0, pipeTop}, {goalHalfWidth, 0, goalHeight}, false);
        beyond(goalBackAxisY, {-goalHalfWidth, 0, -far}, {goalHalfWidth, 0, pipeBottom}, false);
    }
    return boxes;
}

const std::vector<Box>& goalBoxes() {
    static const std::vector<Box> made = makeGoalBoxes();
    return made;
}

// The box's contact, when the centre is within `radius` of it: its nearest point and the normal
// out of it (a centre inside leaves by the nearest face).
bool boxContact(const Box& box, Vec3 c, double radius, SurfaceContact& contact) {
    const Vec3 q{std::clamp(c.x, box.low.x, box.high.x), std::clamp(c.y, box.low.y, box.high.y),
                 std::clamp(c.z, box.low.z, box.high.z)};
    const Vec3 d = c - q;
    const double squared = dot(d, d);
    if (squared >= radius * radius) return false;
    if (squared > 0.0) {
        const double distance = std::sqrt(squared);
        contact = {q, d / distance};
        return true;
    }
    const double depths[6] = {c.x - box.low.x,  box.high.x - c.x, c.y - box.low.y,
                              box.high.y - c.y, c.z - box.low.z,  box.high.z - c.z};
    int face = 0;
    if (box.towardField) {
        face = box.low.y > 0.0 ? 2 : 3;  // the face at the goal line
    } else {
        for (int i = 1; i < 6; ++i) {
            if (depths[i] < depths[face]) face = i;
        }
    }
    const double out = face % 2 == 0 ? -1.0 : 1.0;
    Vec3 normal;
    Vec3 point = c;
    if (face / 2 == 0) {
        normal.x = out;
        point.x = out < 0 ? box.low.x : box.high.x;
    } else if (face / 2 == 1) {
        normal.y = out;
        point.y = out < 0 ? box.low.y : box.high.y;
    } else {
        normal.z = out;
        point.z = out < 0 ? box.low.z : box.high.z;
    }
    contact = {point, normal};
    return true;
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
        for (const Box& box : goalBoxes()) {
            SurfaceContact contact;
            if (boxContact(box, centre, radius, contact)) add(contact);
        }
    }
    return count;
}

}  // namespace simhost
