// The game as a plugin sees it: frame drawing, hooks on game functions, the
// match and the camera. Callbacks run one at a time on the host's thread and
// are dropped by the host when the plugin is unloaded.
//
// Every call here is for the host's thread, while the plugin is loaded. From
// any other thread, or once the plugin is unloaded, a call throws
// std::logic_error ("GameWrapper of plugin NAME used off the host's thread")
// and touches nothing of the host; so does a CameraWrapper it gave. A
// registration made from onUnload or the plugin's destructor on is refused
// with one error line and no exception: it would outlive the module's code.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "pluginsdk/export.h"
#include "pluginsdk/handles.h"
#include "pluginsdk/wrappers/actor.h"
#include "pluginsdk/wrappers/camera.h"
#include "pluginsdk/wrappers/canvas.h"

class PLUGINSDK_API GameWrapper {
public:
    // [any | value | -]
    explicit GameWrapper(pluginsdk::runtime::Game* game);

    // Calls the callback once per rendered frame with that frame's canvas.
    // [host | loaded | -]
    void RegisterDrawable(std::function<void(CanvasWrapper)> callback);

    // Calls the callback whenever the named game function runs, with its full name.
    // [host | loaded | -]
    void HookEvent(std::string functionName, std::function<void(std::string eventName)> callback);

    // Same, with the object the function ran on (a car for pickups) and the
    // function's parameter block, which the host may pass as null. The caller
    // handle is empty (tests false, and throws std::logic_error if used) when the
    // function was fired without an object; it is valid during the callback only.
    // [host | loaded | -]
    template <typename Caller>
    void HookEventWithCaller(std::string functionName,
                             std::function<void(Caller caller, void* params, std::string eventName)> callback) {
        HookEventWithActor(
            std::move(functionName),
            [callback = std::move(callback)](pluginsdk::runtime::Actor* caller, void* params, std::string eventName) {
                callback(Caller(caller), params, std::move(eventName));
            });
    }

    // [host | call | maybe]
    ServerWrapper GetCurrentGameState();  // empty (tests false) while there is no match; valid for this call
    // [host | loaded | never]
    CameraWrapper GetCamera();  // the active camera, never empty
    // The player's own car: in `simhost play` the car the keys drive (by the car physics: a write to
    // it is its state, which it drives on from), in `simhost run` the scenario's
    // "local_car", else the car a follow camera follows; empty (tests false) when there is none.
    // Valid for this call, as a car passed to a hook is.
    // [host | call | maybe]
    CarWrapper GetLocalCar();

    // Runs the callback once, on the host's thread, at the first frame at least `seconds` of game
    // time after this call (a negative or NaN delay counts as 0). Game time here is the time played
    // since the match started, in float, so a scripted run is the same every time; GetSecondsElapsed
    // reads the same time with the clock's start added, and a delay ends when it has risen by
    // `seconds`, however large the clock's start. Due callbacks run at the start of a frame, in the
    // order they were set, before the frame's events; one set during a frame runs in a later frame.
    // [host | until it runs, or the plugin unloads | -]
    void SetTimeout(std::function<void(GameWrapper*)> callback, float seconds);
    // Runs the callback once at the start of the next frame, with the due timeouts, in order.
    // A plugin has at most 1000 timeouts and Execute callbacks waiting at once: one more is refused
    // with an error line naming the plugin (said once until its waiting ones run down to half).
    // [host | until it runs, or the plugin unloads | -]
    void Execute(std::function<void(GameWrapper*)> callback);
    // Drops this plugin's hooks on the function (others' stay), from the next firing on.
    // [host | - | -]
    void UnhookEvent(std::string functionName);
    // Drops this plugin's drawables, from the next frame on.
    // [host | - | -]
    void UnregisterDrawables();
    // Timeouts and Execute callbacks not yet run are dropped with the plugin when it is unloaded.

private:
    void HookEventWithActor(std::string functionName, pluginsdk::runtime::CallerEventCallback callback);

    pluginsdk::runtime::Game* game;
};
