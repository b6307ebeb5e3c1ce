// The host runtime: what a host program implements so that the SDK's wrapper
// handles have something to talk to. Plugins never use these interfaces
// directly; they hold wrapper handles (pluginsdk/wrappers/*.h) that forward here.
//
// How long a pointer handed out here stays valid is said where it is handed
// out: an Actor passed to a hook and a Server from currentGameState for that
// call only (call_scope.h ends their handles with it); a Canvas for its drawable
// call; the Camera and every CVar while the plugin is loaded. Every call is made
// on the host's thread; a host answers a call from another thread, or one made
// after the plugin was unloaded, with std::logic_error and reads nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pluginsdk/value_types.h"

class CanvasWrapper;

namespace pluginsdk::runtime {

// Something placed in the world: a car, or the game state itself. Valid during the call that passed it.
class Actor {
public:
    virtual Vector location() const = 0;  // world position

protected:
    ~Actor() = default;
};

// The running match. Only handed out while a game state exists; valid during the call that asked for it.
class Server : public Actor {
public:
    virtual float secondsElapsed() const = 0;      // game clock, rising
    virtual std::vector<Actor*> cars() const = 0;  // every car in the match, in the order they joined

protected:
    ~Server() = default;
};

// The camera the player looks through (its lifetime: CameraWrapper in wrappers/camera.h).
class Camera {
public:
    virtual Vector location() const = 0;
    virtual Rotator rotation() const = 0;
    virtual float fov() const = 0;  // horizontal field of view, degrees

protected:
    ~Camera() = default;
};

// The surface of one frame. Valid only during the drawable call that received it.
class Canvas {
public:
    virtual Vector2F project(Vector world) const = 0;  // world point to screen pixels
    virtual Vector2F stringSize(const std::string& text, float scaleX, float scaleY) const = 0;
    virtual void setColor(LinearColor color) = 0;
    virtual void setPosition(Vector2F position) = 0;
    virtual void drawString(const std::string& text, float scaleX, float scaleY) = 0;

protected:
    ~Canvas() = default;
};

// One console variable. Values are text; the typed reads parse it. The variable is registered while
// the plugin that registered it is loaded; a pointer to it lasts as long as the plugin holding it,
// and when the registering plugin unloads first it answers with the last value, out of the console's
// and findCvar's reach.
class CVar {
public:
    virtual bool boolValue() const = 0;
    virtual float floatValue() const = 0;
    virtual LinearColor colorValue() const = 0;   // channels 0 to 255
    virtual std::string stringValue() const = 0;  // the value's text, as the console shows it
    virtual void setValue(int value) = 0;
    virtual void setValue(float value) = 0;
    virtual void setValue(LinearColor value) = 0;
    // The host writes the cell at once and on every later change, until the
    // plugin that bound it is unloaded.
    virtual void bindTo(std::shared_ptr<bool> cell) = 0;
    virtual void bindTo(std::shared_ptr<float> cell) = 0;

protected:
    ~CVar() = default;
};

struct CVarDefinition {
    std::string name;
    std::string defaultValue;
    std::string description;
    bool searchable = true;
    bool hasMin = false;
    float min = 0.0F;
    bool hasMax = false;
    float max = 0.0F;
    bool persist = true;  // saved to the config, as CVarManagerWrapper::registerCvar's saveToCfg defaults
};

// The console and its variables, as one plugin sees them.
class CVarManager {
public:
    // An existing name returns the existing variable. Null when the name is not 1 to 64 letters,
    // digits and '_', or when a new variable is asked for while the plugin is being unloaded.
    virtual CVar* registerCvar(const CVarDefinition& definition) = 0;
    // Null when no variable has that name.
    virtual CVar* findCvar(const std::string& name) = 0;
    virtual void log(std::string text) = 0;  // one console line

protected:
    ~CVarManager() = default;
};

using DrawableCallback = std::function<void(CanvasWrapper)>;
using EventCallback = std::function<void(std::string eventName)>;
// `caller` may be null: a hook fired without an object (a scenario's "hook" event) passes none, and
// a plugin that needs one must test for it. `params` may be null as well.
using CallerEventCallback = std::function<void(Actor* caller, void* params, std::string eventName)>;

// The game, as one plugin sees it. Callbacks are dropped when the plugin is
// unloaded and are never called concurrently.
class Game {
public:
    virtual void registerDrawable(DrawableCallback callback) = 0;  // once per frame
    virtual void hookEvent(const std::string& functionName, EventCallback callback) = 0;
    virtual void hookEventWithCaller(const std::string& functionName, CallerEventCallback callback) = 0;
    virtual Server* currentGameState() = 0;  // null while there is no game
    virtual Camera* camera() = 0;            // never null

protected:
    ~Game() = default;
};

}  // namespace pluginsdk::runtime
