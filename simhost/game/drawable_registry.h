// The frame drawables, in registration order. Each remembers which plugin
// registered it so that an unload drops exactly that plugin's drawables.
#pragma once

#include <deque>

#include "pluginsdk/runtime.h"

namespace simhost {

class DrawableRegistry {
public:
    void add(pluginsdk::runtime::DrawableCallback callback, const void* owner);
    void drawAll(pluginsdk::runtime::Canvas& canvas);
    void releaseOwner(const void* owner);
    std::size_t size() const { return drawables.size(); }

private:
    struct Drawable {
        pluginsdk::runtime::DrawableCallback callback;
        const void* owner;
    };
    std::deque<Drawable> drawables;
};

}  // namespace simhost
