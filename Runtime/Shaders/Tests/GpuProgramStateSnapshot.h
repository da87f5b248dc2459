#pragma once

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GpuProgram.h"

// The graphics caps and the GPU program factories of every back end as Take
// found them, for a test that changes them; Restore puts them back.
struct GpuProgramStateSnapshot
{
    void Take()
    {
        caps = GetGraphicsCaps();
        for (int i = 0; i < kGpuProgramBackendCount; ++i)
            factories[i] = GetGpuProgramFactory(static_cast<GpuProgramBackend>(i));
    }
    void Restore() const
    {
        GetGraphicsCaps() = caps;
        for (int i = 0; i < kGpuProgramBackendCount; ++i)
            SetGpuProgramFactory(static_cast<GpuProgramBackend>(i), factories[i]);
    }

    GraphicsCaps caps;
    GpuProgramFactory factories[kGpuProgramBackendCount] = {};
};
