/*
 * Keeps plugin draw callbacks in the order they were added, runs each on the canvas with its
 * plugin named to `drawer` beforehand, and drops all of one owner's callbacks at once.
 */
#include "game/drawable_registry.h"

#include <utility>

#include "pluginsdk/wrappers/canvas.h"

namespace simhost {

void DrawableRegistry::add(pluginsdk::runtime::DrawableCallback callback, const void* owner, std::string plugin) {
    drawables.push_back(Drawable{std::move(callback), owner, std::move(plugin)});
}

void DrawableRegistry::drawAll(pluginsdk::runtime::Canvas& canvas,
                               const std::function<void(const std::string&)>& drawer) {
    // The count is read once, so a drawable added by a callback during this loop first runs on the
    // next call; indexing stays valid while the deque grows at its back.
    const std::size_t count = drawables.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (drawer) drawer(drawables[i].plugin);
        drawables[i].callback(CanvasWrapper(&canvas));
    }
}

void DrawableRegistry::releaseOwner(const void* owner) {
    std::erase_if(drawables, [owner](const Drawable& drawable) { return drawable.owner == owner; });
}

}  // namespace simhost
