#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The render surfaces that follow dynamic resolution scaling, and the scale
// factors (1, 1 until changed). A registered surface's scaled size is the
// ceiling of its size times the scale. Main thread only.
class DynamicResolutionRegistry
{
public:
    // Starts at scale (1, 1) and hands the device its first frame record.
    DynamicResolutionRegistry();
    DynamicResolutionRegistry(const DynamicResolutionRegistry&) = delete;
    DynamicResolutionRegistry& operator=(const DynamicResolutionRegistry&) = delete;

    // Adds the surface; off scale (1, 1) the device re-creates it at the scale.
    void RegisterSurface(RenderSurfaceBase* surface);
    // With restore set and off scale (1, 1) the device re-creates the surface at
    // (1, 1) first; then the surface leaves the registry.
    void UnregisterSurface(RenderSurfaceBase* surface, bool restore);
    bool IsRegistered(const RenderSurfaceBase* surface) const;
    size_t GetSurfaceCount() const { return m_Surfaces.size(); }

    // Stores new factors; the surfaces are re-created by the caller's resize.
    void SetScaleFactors(float widthScale, float heightScale);
    float GetWidthScale() const { return m_WidthScale; }
    float GetHeightScale() const { return m_HeightScale; }

    static constexpr int kFrameRecordCount = 3;

private:
    bool IsUnscaled() const { return m_WidthScale == 1.0f && m_HeightScale == 1.0f; }
    // Fills the next record of the ring and hands it to the device.
    void PublishFrameRecord();
    size_t LowerBound(const RenderSurfaceBase* surface) const;

    float m_WidthScale = 1.0f;
    float m_HeightScale = 1.0f;
    dynamic_array<RenderSurfaceBase*> m_Surfaces; // ordered by address
    DynamicResolutionFrameData m_FrameRecords[kFrameRecordCount] = {};
    int32_t m_NextFrameRecord = 0;
};

// The process's registry, made on first use.
DynamicResolutionRegistry& GetDynamicResolutionRegistry();
// Makes the registry unless it exists (early in the engine's graphics start-up).
void CreateDynamicResolutionRegistry();
