// The arena as a viewer sees it, reduced to screen-space shapes: the floor,
// its grid and lines, the walls, corners and goals as their edges, the pads
// (lit while available, small ones smaller), the cars' hitboxes in their
// team's colour and the ball with a mark that turns with its spin, clipped to
// what lies in front of the camera. The PNG and window renderers both draw
// these, so a frame looks the same in either.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "canvas/projection.h"
#include "game/world.h"

namespace simhost {

struct SceneColor {
    float r = 0.0F;
    float g = 0.0F;
    float b = 0.0F;
    float a = 1.0F;
};

// One colour's worth of shapes, drawn in list order: filled polygons, then segments of the given width.
struct SceneLayer {
    SceneColor color;
    float lineWidth = 1.0F;
    std::vector<std::vector<Vector2F>> polygons;
    std::vector<std::pair<Vector2F, Vector2F>> segments;
};

inline constexpr SceneColor sceneBackground{0.05F, 0.07F, 0.10F, 1.0F};

std::vector<SceneLayer> sceneGeometry(const World& world, const CameraPose& camera, ScreenSize screen);

// A segment clipped to what lies in front of the camera, in screen pixels; nothing when wholly behind.
std::optional<std::pair<Vector2F, Vector2F>> projectSegment(const CameraPose& camera, ScreenSize screen, Vector a,
                                                            Vector b);

}  // namespace simhost
