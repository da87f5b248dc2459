/*
 * Keeps the surfaces that follow the scale in an address-ordered array, so lookup, insertion and
 * removal all rest on one binary search. The current factors decide whether adding or removing a
 * surface also has the device re-create it; without a device, just the bookkeeping happens.
 * Construction publishes the first frame record from the starting factors.
 */
#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Utilities/RuntimeStatic.h"

static RuntimeStatic<DynamicResolutionRegistry> s_DynamicResolutionRegistry(kMemManager, 16);

DynamicResolutionRegistry::DynamicResolutionRegistry() : m_Surfaces(kMemManager)
{
    PublishFrameRecord();
}

void DynamicResolutionRegistry::PublishFrameRecord()
{
    // The device receives a pointer into this ring, not a temporary, so the record has to live as
    // long as the registry. With three records the slots go 0, 1, 2, 0.
    DynamicResolutionFrameData& record = m_FrameRecords[m_NextFrameRecord];
    m_NextFrameRecord = (m_NextFrameRecord + 1) % kFrameRecordCount;
    record.widthScale = m_WidthScale;
    record.heightScale = m_HeightScale;
    const GfxDeviceServices& services = GetGfxDeviceServices();
    record.qualityLevelValue = services.currentQualityLevelValue != nullptr ? services.currentQualityLevelValue() : 0;
    if (HasGfxDevice())
        GetGfxDevice().SetDynamicResolutionData(&record);
}

size_t DynamicResolutionRegistry::LowerBound(const RenderSurfaceBase* surface) const
{
    // Finds the first slot whose address is not below the surface's, or the size when all are
    // below. Callers must therefore check the bound before comparing the element.
    size_t low = 0;
    size_t high = m_Surfaces.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (m_Surfaces[middle] < surface)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool DynamicResolutionRegistry::IsRegistered(const RenderSurfaceBase* surface) const
{
    const size_t index = LowerBound(surface);
    return index < m_Surfaces.size() && m_Surfaces[index] == surface;
}

void DynamicResolutionRegistry::RegisterSurface(RenderSurfaceBase* surface)
{
    const size_t index = LowerBound(surface);
    if (index == m_Surfaces.size() || m_Surfaces[index] != surface)
        m_Surfaces.insert(m_Surfaces.begin() + index, surface);
    if (!IsUnscaled() && HasGfxDevice())
        GetGfxDevice().ReallocRenderSurface(surface, m_WidthScale, m_HeightScale);
}

void DynamicResolutionRegistry::UnregisterSurface(RenderSurfaceBase* surface, bool restore)
{
    if (restore && !IsUnscaled() && HasGfxDevice())
        GetGfxDevice().ReallocRenderSurface(surface, 1.0f, 1.0f);
    // A surface that was not registered is left alone here.
    const size_t index = LowerBound(surface);
    if (index < m_Surfaces.size() && m_Surfaces[index] == surface)
        m_Surfaces.erase(m_Surfaces.begin() + index);
}

void DynamicResolutionRegistry::SetScaleFactors(float widthScale, float heightScale)
{
    m_WidthScale = widthScale;
    m_HeightScale = heightScale;
}

DynamicResolutionRegistry& GetDynamicResolutionRegistry()
{
    return *s_DynamicResolutionRegistry;
}

void CreateDynamicResolutionRegistry()
{
    s_DynamicResolutionRegistry.Get();
}
