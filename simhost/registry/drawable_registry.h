// The frame drawables, in their plugins' load order and, within a plugin, in
// the order it registered them. Each remembers which plugin registered it so
// that an unload drops exactly that plugin's drawables.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pluginsdk/runtime.h"
#include "pluginsdk/wrappers/canvas.h"

namespace simhost {

class DrawableRegistry {
public:
    // Drawables run by `rank` (their plugin's place in the load order), then in registration order.
    void add(pluginsdk::runtime::DrawableCallback callback, const void* owner, std::string plugin,
             std::size_t rank = 0);
    // The canvas hears the plugin of each drawable before it runs (its setDrawer(std::string_view)),
    // so that it can tell whose draws are whose.
    template <typename DrawerCanvas>
    void drawAll(DrawerCanvas& canvas) {
        orderByRank();
        drawing = true;
        for (const std::size_t i : order) {
            if (drawables[i].dropped) continue;
            canvas.setDrawer(drawables[i].plugin);
            drawables[i].callback(CanvasWrapper(&canvas));
        }
        drawing = false;
        if (sweepDeferred) sweep();
    }
    // Drops the owner's drawables at once, also in a frame under way (its plugin is being unloaded).
    void releaseOwner(const void* owner);
    // The owner's drawables stop from the next frame on: asked in a drawable, the owner's later
    // drawables still draw this frame.
    void unregister(const void* owner);
    std::size_t size() const { return drawables.size(); }

private:
    struct Drawable {
        pluginsdk::runtime::DrawableCallback callback;
        const void* owner;
        std::string plugin;
        std::size_t rank;
        bool dropped = false;   // kept until the frame's drawables have run
        bool retiring = false;  // dropped once the frame under way has drawn
    };
    void sweep();
    // Worked out again only when drawables came or went, never while they run: one registered
    // during a frame draws from the next.
    void orderByRank();

    std::deque<Drawable> drawables;
    bool drawing = false;
    bool sweepDeferred = false;      // drawables were dropped or retired while they ran
    std::vector<std::size_t> order;  // indices by rank
    bool orderStale = true;
};

}  // namespace simhost
