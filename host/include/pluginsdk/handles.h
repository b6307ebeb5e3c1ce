// What the wrapper handles point at, named and nothing more: the host implements these, and a
// plugin reaches them only through the wrappers (pluginsdk/wrappers/*.h), which check that a
// handle is still valid before every use.
#pragma once

#include <functional>
#include <string>

namespace pluginsdk::runtime {

class Actor;
class Car;
class Ball;
class BoostPad;
class Server;
class Camera;
class Canvas;
class CVar;
class CVarManager;
class Game;

// `caller` may be null: a hook fired without an object (a scenario's "hook" event) passes none, and
// a plugin that needs one must test for it. `params` may be null as well.
using CallerEventCallback = std::function<void(Actor* caller, void* params, std::string eventName)>;

}  // namespace pluginsdk::runtime
