/*
 * Keeps each drawable with its owner and rank. Drawing walks a list of indices sorted by rank.
 * Removals only mark entries; sweep erases them once no frame is drawing, which marks the order
 * stale so it is rebuilt before the next frame.
 */
#include "registry/drawable_registry.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace simhost {

void DrawableRegistry::add(pluginsdk::runtime::DrawableCallback callback, const void* owner, std::string plugin,
                           std::size_t rank) {
    drawables.push_back(Drawable{std::move(callback), owner, std::move(plugin), rank});
    orderStale = true;
}

void DrawableRegistry::orderByRank() {
    if (!orderStale) return;
    order.resize(drawables.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so equal ranks keep registration order: ranks 1,0,1 give the order 1,0,2.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return drawables[a].rank < drawables[b].rank; });
    orderStale = false;
}

void DrawableRegistry::releaseOwner(const void* owner) {
    for (Drawable& drawable : drawables) drawable.dropped = drawable.dropped || drawable.owner == owner;
    sweep();
}

void DrawableRegistry::unregister(const void* owner) {
    for (Drawable& drawable : drawables) drawable.retiring = drawable.retiring || drawable.owner == owner;
    sweep();
}

void DrawableRegistry::sweep() {
    // Erasing mid-frame would shift the indices in order; drawAll sweeps after its loop instead.
    sweepDeferred = drawing;
    if (drawing) return;
    if (std::erase_if(drawables, [](const Drawable& drawable) { return drawable.dropped || drawable.retiring; }) > 0)
        orderStale = true;
}

}  // namespace simhost
