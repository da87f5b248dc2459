#pragma once

#include <cstdint>

// One published touch, as scripts receive it (the managed Touch value): 17
// fields of 32 bits. The platform's touch table publishes these once per
// frame; the input manager's mouse emulation reads them.
struct Touch
{
    enum Phase : int32_t
    {
        kPhaseBegan = 0,
        kPhaseMoved = 1,
        kPhaseStationary = 2,
        kPhaseEnded = 3,
        kPhaseCanceled = 4,
    };
    enum Type : int32_t
    {
        kTypeDirect = 0,
        kTypeIndirect = 1,
        kTypeStylus = 2,
    };

    int32_t fingerId = 0;
    // Screen pixels, origin at the bottom left.
    float positionX = 0.0f;
    float positionY = 0.0f;
    // The measuring view's points, origin at the top left.
    float rawPositionX = 0.0f;
    float rawPositionY = 0.0f;
    float deltaPositionX = 0.0f;
    float deltaPositionY = 0.0f;
    float deltaTime = 0.0f;
    int32_t tapCount = 0;
    int32_t phase = kPhaseBegan;
    int32_t type = kTypeDirect;
    float pressure = 1.0f;
    float maximumPossiblePressure = 1.0f;
    float radius = 0.0f;
    float radiusVariance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;
};
static_assert(sizeof(Touch) == 17 * 4, "the published record is 17 fields of 32 bits");
