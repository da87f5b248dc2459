/*
 * Gives a recording device a memory for its targets and viewport through six hooks. The two
 * setters copy their argument into the tracker's public fields and the four getters answer from
 * those fields, so code under test that binds and then queries sees its own last bind. A test can
 * also read the fields directly.
 */
#pragma once

#include <cstring>

#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"

// Makes a recording device remember the last bound set-up and viewport and
// answer the active-target queries from them, as a real device does.
class ActiveTargetTracker
{
public:
    // The hooks hold this object's address, so it has to stay where it is while they are
    // installed; that is why copying is deleted. The device has to outlive the tracker.
    explicit ActiveTargetTracker(RecordingGfxDevice& device) : m_Device(device)
    {
        device.SetHook(kGfxOpSetRenderTargets, &Bind, this);
        device.SetHook(kGfxOpGetActiveRenderColorSurface, &Color, this);
        device.SetHook(kGfxOpGetActiveRenderDepthSurface, &Depth, this);
        device.SetHook(kGfxOpGetActiveRenderTargetCount, &Count, this);
        device.SetHook(kGfxOpSetViewport, &SetViewport, this);
        device.SetHook(kGfxOpGetViewport, &GetViewport, this);
    }
    ~ActiveTargetTracker()
    {
        // The same six operations as in the constructor. A hook left behind would make the device
        // call into a destroyed tracker, so one added there belongs here too.
        const GfxOperation operations[] = {kGfxOpSetRenderTargets, kGfxOpGetActiveRenderColorSurface, kGfxOpGetActiveRenderDepthSurface,
                                           kGfxOpGetActiveRenderTargetCount, kGfxOpSetViewport,          kGfxOpGetViewport};
        for (GfxOperation operation : operations)
            m_Device.SetHook(operation, nullptr, nullptr);
    }
    ActiveTargetTracker(const ActiveTargetTracker&) = delete;
    ActiveTargetTracker& operator=(const ActiveTargetTracker&) = delete;

    // Zeroed at the start: before the first bind the queries answer null surfaces and a count of
    // 0.
    RenderTargetSetup setup{};
    RectInt viewport{};

private:
    static void Bind(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        static_cast<ActiveTargetTracker*>(self)->setup = call.Get<const RenderTargetSetup&>(0);
    }
    static void Color(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        const RenderTargetSetup& setup = static_cast<ActiveTargetTracker*>(self)->setup;
        const int index = call.Get<int>(0);
        // Slots at or past colorCount answer null even if the array still holds a pointer there.
        RenderSurfaceBase* surface = index >= 0 && index < setup.colorCount ? setup.color[index] : nullptr;
        // The result arrives as untyped memory, so the pointer value itself is copied into it, not
        // the surface.
        std::memcpy(result, &surface, sizeof(surface));
    }
    static void Depth(void* self, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
    {
        RenderSurfaceBase* surface = static_cast<ActiveTargetTracker*>(self)->setup.depth;
        std::memcpy(result, &surface, sizeof(surface));
    }
    static void Count(void* self, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
    {
        const int count = static_cast<ActiveTargetTracker*>(self)->setup.colorCount;
        std::memcpy(result, &count, sizeof(count));
    }
    static void SetViewport(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        static_cast<ActiveTargetTracker*>(self)->viewport = call.Get<const RectInt&>(0);
    }
    static void GetViewport(void* self, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
    {
        std::memcpy(result, &static_cast<ActiveTargetTracker*>(self)->viewport, sizeof(RectInt));
    }

    RecordingGfxDevice& m_Device;
};
