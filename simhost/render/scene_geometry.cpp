/*
 * Reduces the arena, pads, cars and ball to screen-space layers for either renderer. Each point is
 * first taken to camera space and cut against a near plane at depth 10, so nothing behind or very
 * close to the camera is projected, and is then mapped to screen pixels. Segments are clipped end
 * by end, and convex polygons edge by edge, staying convex. sceneGeometry builds one layer per
 * colour and returns the layers in drawing order, back to front.
 */
#include "render/scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace simhost {

namespace {

constexpr double nearPlane = 10.0;

CameraPoint onNearPlane(const CameraPoint& a, const CameraPoint& b) {
    // f is how far along a→b the depth reaches the plane: with a.depth 4 and b.depth 20, f = 6/16
    // = 0.375, so across and upward move 37.5% of the way toward b.
    const double f = (nearPlane - a.depth) / (b.depth - a.depth);
    return {nearPlane, a.across + (b.across - a.across) * f, a.upward + (b.upward - a.upward) * f};
}

std::optional<std::pair<Vector2F, Vector2F>> clippedSegment(const Projector& view, Vector a, Vector b) {
    CameraPoint p = view.toCamera(a);
    CameraPoint q = view.toCamera(b);
    // If both ends are behind, nothing is left to draw.
    if (p.depth < nearPlane && q.depth < nearPlane) return std::nullopt;
    // Only an end behind the plane is moved. The other end is in front, so the depths differ and
    // f's divisor is never zero.
    if (p.depth < nearPlane) p = onNearPlane(p, q);
    if (q.depth < nearPlane) q = onNearPlane(q, p);
    return std::make_pair(view.toScreen(p), view.toScreen(q));
}

// A convex polygon clipped against the near plane; convex it stays, so renderers may fill it as such.
std::optional<std::vector<Vector2F>> clippedPolygon(const Projector& view, const std::vector<Vector>& corners) {
    std::vector<CameraPoint> in;
    for (const Vector& corner : corners) in.push_back(view.toCamera(corner));
    std::vector<Vector2F> kept;
    // For each edge a→b, wrapping from the last corner to the first, a is kept if in front, and
    // the crossing point is added where the edge crosses the plane. A square with one corner
    // behind the camera therefore comes out as a pentagon.
    for (std::size_t i = 0; i < in.size(); ++i) {
        const CameraPoint& a = in[i];
        const CameraPoint& b = in[(i + 1) % in.size()];
        if (a.depth >= nearPlane) kept.push_back(view.toScreen(a));
        if ((a.depth >= nearPlane) != (b.depth >= nearPlane)) kept.push_back(view.toScreen(onNearPlane(a, b)));
    }
    // Fewer than three points means the polygon is wholly behind, or nothing fillable is left.
    if (kept.size() < 3) return std::nullopt;
    return kept;
}

void addSegment(SceneLayer& layer, const Projector& view, Vector a, Vector b) {
    if (const auto segment = clippedSegment(view, a, b)) layer.segments.push_back(*segment);
}

std::vector<Vector> rimOf(const Pad& pad) {
    constexpr int sides = 32;
    // Radii under 60 are raised to 60, so the smallest pads still show a visible ring.
    const float r = std::max(pad.radius(), 60.0F);
    std::vector<Vector> rim;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        rim.push_back(Vector{pad.location().X + r * static_cast<float>(std::cos(a)),
                             pad.location().Y + r * static_cast<float>(std::sin(a)), 0.0F});
    }
    return rim;
}

}  // namespace

// Builds a fresh Projector for each call, for callers that need only one segment.
std::optional<std::pair<Vector2F, Vector2F>> projectSegment(const CameraPose& camera, ScreenSize screen, Vector a,
                                                            Vector b) {
    return clippedSegment(Projector(camera, screen), a, b);
}

std::vector<SceneLayer> sceneGeometry(const World& world, const CameraPose& camera, ScreenSize screen) {
    const Projector view(camera, screen);
    constexpr float w = arenaHalfWidth;
    constexpr float l = arenaHalfLength;
    const std::vector<Vector> field(arenaPlan().begin(), arenaPlan().end());

    SceneLayer floor{{0.10F, 0.20F, 0.12F, 1.0F}, 1.0F, {}, {}};
    if (const auto polygon = clippedPolygon(view, field)) floor.polygons.push_back(*polygon);

    SceneLayer grid{{0.22F, 0.40F, 0.25F, 1.0F}, 1.0F, {}, {}};
    // Grid lines run every 512 units. Each line's half-length is the smaller of the arena's
    // half-extent and the corner reach less |x|, so lines shorten toward the cut corners.
    for (float x = -w; x <= w; x += 512) {
        const float reach = std::min(l, static_cast<float>(arenaCornerReach) - std::fabs(x));
        addSegment(grid, view, Vector{x, -reach, 0}, Vector{x, reach, 0});
    }
    for (float y = -l; y <= l; y += 512) {
        const float reach = std::min(w, static_cast<float>(arenaCornerReach) - std::fabs(y));
        addSegment(grid, view, Vector{-reach, y, 0}, Vector{reach, y, 0});
    }

    SceneLayer lines{{0.85F, 0.85F, 0.85F, 1.0F}, 2.0F, {}, {}};
    addSegment(lines, view, Vector{-w, 0, 0}, Vector{w, 0, 0});
    // The walls, the corners and the goals, as the edges where their surfaces meet.
    SceneLayer walls{{0.55F, 0.62F, 0.70F, 1.0F}, 1.5F, {}, {}};
    for (const auto& [a, b] : arenaEdges()) addSegment(walls, view, a, b);

    SceneLayer padGlow{{1.0F, 0.62F, 0.1F, 0.35F}, 1.0F, {}, {}};
    SceneLayer padRims{{1.0F, 0.62F, 0.1F, 1.0F}, 4.0F, {}, {}};
    SceneLayer takenRims{{0.4F, 0.4F, 0.4F, 1.0F}, 2.0F, {}, {}};
    for (const Pad& pad : world.pads()) {
        // A pad counts as available once the match time has reached the time it is available from.
        const bool available = world.match().time() >= pad.availableFrom();
        const std::vector<Vector> rim = rimOf(pad);
        if (available) {
            // Only available pads get the translucent fill.
            if (const auto polygon = clippedPolygon(view, rim)) padGlow.polygons.push_back(*polygon);
        }
        for (std::size_t i = 0; i < rim.size(); ++i) {
            // Each rim is drawn as 32 segments between neighbouring points, wrapping back to the
            // first: thick orange while available, thinner grey while taken.
            addSegment(available ? padRims : takenRims, view, rim[i], rim[(i + 1) % rim.size()]);
        }
    }

    // Blue for team 0, orange for team 1, as the game paints them.
    SceneLayer teams[teamCount] = {{{0.3F, 0.6F, 1.0F, 1.0F}, 2.0F, {}, {}},
                                   {{1.0F, 0.55F, 0.15F, 1.0F}, 2.0F, {}, {}}};
    for (const auto& car : world.cars()) {
        // Team 1 goes to the orange layer and any other team number to the blue one.
        SceneLayer& cars = teams[car->teamNumber() == 1 ? 1 : 0];
        // Its hitbox, turned with it.
        const CarHitbox box = hitboxOf(car->location(), car->rotation(), car->velocity());
        const Vec3 f = box.axes.forward * (hitboxLength / 2);
        const Vec3 s = box.axes.right * (hitboxWidth / 2);
        const Vec3 u = box.axes.up * (hitboxHeight / 2);
        Vector corners[8];
        for (int i = 0; i < 8; ++i) {
            // For i = 0..3, sf and ss give (−,−), (+,−), (+,+), (−,+), so consecutive indices are
            // neighbouring corners. i = 4..7 repeat this on the top face.
            const double sf = (i & 1) != (i >> 1 & 1) ? 1.0 : -1.0;  // around the box: −−, +−, ++, −+
            const double ss = (i & 2) != 0 ? 1.0 : -1.0;
            const double su = i < 4 ? -1.0 : 1.0;
            corners[i] = (box.centre + f * sf + s * ss + u * su).toVector();
        }
        // Each pass adds one bottom edge, one top edge and one upright edge, 12 edges in all.
        for (int i = 0; i < 4; ++i) {
            addSegment(cars, view, corners[i], corners[(i + 1) % 4]);
            addSegment(cars, view, corners[i + 4], corners[(i + 1) % 4 + 4]);
            addSegment(cars, view, corners[i], corners[i + 4]);
        }
    }
    // The ball as its outline is seen: a disc facing the camera.
    SceneLayer ball{{0.92F, 0.92F, 0.88F, 1.0F}, 1.0F, {}, {}};
    SceneLayer spin{{0.85F, 0.15F, 0.15F, 1.0F}, 3.0F, {}, {}};
    if (world.ball()) {
        // The disc lies in the camera's right and up plane, so its outline stays round from any
        // viewing angle.
        const CameraBasis basis = basisOf(camera.rotation);
        const Vector c = world.ball()->location();
        const double r = world.ball()->radius();
        constexpr int sides = 28;
        std::vector<Vector> outline;
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * std::numbers::pi * i / sides;
            const double across = r * std::cos(a);
            const double upward = r * std::sin(a);
            outline.push_back(Vector{static_cast<float>(c.X + across * basis.right.x + upward * basis.up.x),
                                     static_cast<float>(c.Y + across * basis.right.y + upward * basis.up.y),
                                     static_cast<float>(c.Z + across * basis.right.z + upward * basis.up.z)});
        }
        if (const auto polygon = clippedPolygon(view, outline)) ball.polygons.push_back(*polygon);
        // A mark fixed on the ball, from its centre to its surface: it turns as the ball spins.
        const Vec3 centre = Vec3::of(c);
        // The mark is drawn from 0.3 to 0.95 of the radius, so it shows as a stroke inside the
        // disc rather than a spoke from its centre.
        const Vec3 mark = rotatedBy(world.ball()->simulation().orientation, Vec3{r, 0.0, 0.0});
        addSegment(spin, view, (centre + mark * 0.3).toVector(), (centre + mark * 0.95).toVector());
    }
    // The order here is the drawing order: floor and grid first, and the spin mark last, on top of
    // the ball.
    return {floor, grid, lines, walls, padGlow, padRims, takenRims, teams[0], teams[1], ball, spin};
}

}  // namespace simhost
