// The active camera. Meant for the host call that produced it; the host's one
// camera outlives every call, so a handle kept longer reads the camera as it is
// when it is used. An empty handle throws std::logic_error.
#pragma once

#include "pluginsdk/export.h"
#include "pluginsdk/runtime.h"
#include "pluginsdk/value_types.h"

class PLUGINSDK_API CameraWrapper {
public:
    explicit CameraWrapper(pluginsdk::runtime::Camera* camera = nullptr);

    explicit operator bool() const;
    Vector GetLocation() const;
    Rotator GetRotation() const;  // 65536 units per turn; roll turns the view about its line of sight
    float GetFOV() const;         // horizontal field of view in degrees

private:
    pluginsdk::runtime::Camera* camera;
};
