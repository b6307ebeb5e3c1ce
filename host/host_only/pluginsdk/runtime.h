// The host runtime: what a host program implements so that the SDK's wrapper
// handles have something to talk to. The host's header, not installed with the
// plugin headers: plugins hold wrapper handles (pluginsdk/wrappers/*.h) that
// forward here, and see these classes only by name (pluginsdk/handles.h).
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

#include "pluginsdk/handles.h"
#include "pluginsdk/value_types.h"

class CanvasWrapper;

namespace pluginsdk::runtime {

class Car;

// Something placed in the world: a car, the ball, or the game state itself. Valid during the call that passed it.
class Actor {
public:
    virtual Vector location() const = 0;  // world position
    virtual Vector velocity() const = 0;  // world units per second
    virtual Rotator rotation() const = 0;
    virtual Car* asCar() = 0;  // null for an actor that is not a car

protected:
    ~Actor() = default;
};

// A car in the match.
class Car : public Actor {
public:
    virtual float boostAmount() const = 0;      // 0 to 100
    virtual int teamNumber() const = 0;         // 0 (blue) or 1 (orange)
    virtual std::string ownerName() const = 0;  // the driver's name, as the scenario gives it
    virtual int id() const = 0;                 // unique in the match and stable across frames
    // Writes take effect at once. A location, velocity or rotation written to a car that follows a
    // scenario's path takes it off the path: it coasts from then on. A NaN or infinite component
    // is refused (one error line naming the plugin and the call) and changes nothing.
    virtual void setLocation(Vector location) = 0;
    virtual void setVelocity(Vector velocity) = 0;
    virtual void setRotation(Rotator rotation) = 0;
    virtual void setBoostAmount(float amount) = 0;  // clamped to 0 to 100
    // What its driver holds, until the next call; a car that no inputs drive keeps them unread. A
    // NaN axis is refused as a NaN write is; the others are clamped to −1 to 1.
    virtual void setInput(ControllerInput input) = 0;
    virtual ControllerInput input() const = 0;
    virtual bool onGround() const = 0;
    virtual Vector angularVelocity() const = 0;  // radians per second

protected:
    ~Car() = default;
};

// The match ball.
class Ball : public Actor {
public:
    virtual float radius() const = 0;            // world units
    virtual Vector angularVelocity() const = 0;  // radians per second
    // Writes take effect at once, as a car's do; a ball on a scenario's path is simulated from the
    // first write on. The velocity is capped at the ball's top speed, the spin at its top spin.
    virtual void setLocation(Vector location) = 0;
    virtual void setVelocity(Vector velocity) = 0;
    virtual void setAngularVelocity(Vector spin) = 0;
    // The car that touched it last since the last kickoff (null when none), and the game time of
    // that touch on the secondsElapsed clock (below 0 when none).
    virtual Actor* lastToucher() const = 0;
    virtual float lastTouchTime() const = 0;

protected:
    ~Ball() = default;
};

// One of the arena's boost pads. Valid during the call that asked for it.
class BoostPad {
public:
    virtual Vector location() const = 0;
    virtual float radius() const = 0;       // a car whose location is this near takes it
    virtual float boostAmount() const = 0;  // what taking it gives
    virtual bool available() const = 0;
    virtual float secondsUntilAvailable() const = 0;  // 0 while available
    virtual int index() const = 0;                    // its place in the arena's order

protected:
    ~BoostPad() = default;
};

// The running match. Only handed out while a game state exists; valid during the call that asked for it.
class Server : public Actor {
public:
    virtual float secondsElapsed() const = 0;      // game clock, rising
    virtual std::vector<Actor*> cars() const = 0;  // every car in the match, in the order they joined
    virtual Ball* ball() const = 0;                // null when the match has no ball
    virtual int teamScore(int team) const = 0;     // goals of team 0 or 1; 0 for any other number
    virtual float secondsRemaining() const = 0;    // the match clock, counting down; 0 in overtime
    virtual bool overtime() const = 0;
    virtual std::vector<BoostPad*> boostPads() const = 0;          // in the arena's order
    virtual Vector goalLocation(int team) const = 0;               // (0, 0, 0) for a team that is not 0 or 1
    virtual std::vector<Vector> kickoffSpots(int team) const = 0;  // none for a team that is not 0 or 1
    virtual bool inCountdown() const = 0;                          // a kickoff's countdown runs
    virtual float countdownSeconds() const = 0;                    // what is left of it; 0 outside one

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
    virtual bool inFront(Vector world) const = 0;  // ahead of the camera's plane
    virtual Vector2F size() const = 0;             // the canvas in pixels
    virtual void setColor(LinearColor color) = 0;
    virtual void setPosition(Vector2F position) = 0;
    virtual void drawString(const std::string& text, float scaleX, float scaleY) = 0;
    virtual void drawLine(Vector2F start, Vector2F end, float width) = 0;
    virtual void drawBox(Vector2F size, bool filled) = 0;  // at the current position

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
    // Text as a console command would set it; a text the variable's kind refuses is one error line.
    virtual void setValue(const std::string& value) = 0;
    // The host writes the cell at once and on every later change, until the
    // plugin that bound it is unloaded.
    virtual void bindTo(std::shared_ptr<bool> cell) = 0;
    virtual void bindTo(std::shared_ptr<float> cell) = 0;
    // Called after each change that alters the value, with the text before it, until the plugin
    // that added it is unloaded.
    virtual void addOnValueChanged(std::function<void(std::string oldValue, CVar* cvar)> callback) = 0;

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
    virtual void log(std::string text) = 0;         // one console line
    virtual void logError(std::string text) = 0;    // "error: plugin NAME: TEXT", also on stderr
    virtual void logWarning(std::string text) = 0;  // "warning: plugin NAME: TEXT"
    // A console command of the plugin's, called with the words of its line, the name first. Refused
    // with an error line when the name is not a variable's kind of name or is taken.
    virtual void registerNotifier(const std::string& name, std::function<void(std::vector<std::string>)> callback,
                                  const std::string& description, unsigned char permissions) = 0;
    // Queued: runs once the current plugin call has returned (in a frame, after the drawables).
    virtual void executeCommand(const std::string& command, bool log) = 0;

protected:
    ~CVarManager() = default;
};

using DrawableCallback = std::function<void(CanvasWrapper)>;
using EventCallback = std::function<void(std::string eventName)>;

// The game, as one plugin sees it. Callbacks are dropped when the plugin is
// unloaded and are never called concurrently.
class Game {
public:
    virtual void registerDrawable(DrawableCallback callback) = 0;  // once per frame
    virtual void hookEvent(const std::string& functionName, EventCallback callback) = 0;
    virtual void hookEventWithCaller(const std::string& functionName, CallerEventCallback callback) = 0;
    virtual Server* currentGameState() = 0;  // null while there is no game
    virtual Camera* camera() = 0;            // never null
    virtual Actor* localCar() = 0;           // the player's own car; null when there is none
    // Runs at the first frame whose game time is at least now plus `seconds`.
    virtual void setTimeout(std::function<void()> callback, float seconds) = 0;
    virtual void execute(std::function<void()> callback) = 0;       // at the start of the next frame
    virtual void unhookEvent(const std::string& functionName) = 0;  // this plugin's hooks on it
    virtual void unregisterDrawables() = 0;                         // this plugin's

protected:
    ~Game() = default;
};

}  // namespace pluginsdk::runtime
