// The active camera. Valid during the host call that produced it.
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
