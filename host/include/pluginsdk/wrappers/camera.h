// The active camera. The host has one camera, alive while the plugin is loaded:
// a handle kept past the call that produced it reads the camera as it is when
// it is used. An empty handle, or one used once the plugin is unloaded or from
// another thread than the host's, throws std::logic_error.
#pragma once

#include "pluginsdk/export.h"
#include "pluginsdk/handles.h"
#include "pluginsdk/value_types.h"

class PLUGINSDK_API CameraWrapper {
public:
    // [any | value | empty when made with no argument]
    explicit CameraWrapper(pluginsdk::runtime::Camera* camera = nullptr);

    // [any | value | -]
    explicit operator bool() const;
    // [host | value | -]
    Vector GetLocation() const;
    // [host | value | -]
    Rotator GetRotation() const;  // 65536 units per turn; roll turns the view about its line of sight
    // [host | value | -]
    float GetFOV() const;  // horizontal field of view in degrees

private:
    pluginsdk::runtime::Camera* camera;
};
