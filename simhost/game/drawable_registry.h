// The frame drawables, in registration order. Each remembers which plugin
// registered it so that an unload drops exactly that plugin's drawables.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "pluginsdk/runtime.h"

namespace simhost {

class DrawableRegistry {
public:
    void add(pluginsdk::runtime::DrawableCallback callback, const void* owner, std::string plugin);
    // `drawer` hears the plugin of each drawable before it runs, so that a canvas can tell whose draws are whose.
    void drawAll(pluginsdk::runtime::Canvas& canvas, const std::function<void(const std::string&)>& drawer = {});
    void releaseOwner(const void* owner);
    std::size_t size() const { return drawables.size(); }

private:
    struct Drawable {
        pluginsdk::runtime::DrawableCallback callback;
        const void* owner;
        std::string plugin;
    };
    std::deque<Drawable> drawables;
};

}  // namespace simhost
