#pragma once

#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"

class Camera;
class ModuleRegistration;

// The lists of a camera's 25 events and of a light's 6.
struct CameraCommandBufferLists : CommandBufferEventLists
{
    static constexpr int32_t kEventCount = 25;
    CameraCommandBufferLists() : CommandBufferEventLists(kEventCount) {}
};
struct LightCommandBufferLists : CommandBufferEventLists
{
    static constexpr int32_t kEventCount = 6;
    explicit LightCommandBufferLists(MemLabelId label) : CommandBufferEventLists(kEventCount, label) {}
    LightCommandBufferLists(LightCommandBufferLists& source) : CommandBufferEventLists(source) {}
};

// The camera's lists, made on first use.
CameraCommandBufferLists& GetOrCreateCameraCommandBufferLists(Camera& camera);

// Fills the camera's command-buffer services, the light record's list copy
// and release and the shadow code's light events.
void InstallCommandBufferServices();
void RegisterCommandBufferModule(ModuleRegistration& registration);
