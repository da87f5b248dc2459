/*
 * Supplies the kit with systems that mark their atlas dirty after writing output, and with a
 * manager that makes such systems. Both are built in the kit's memory through GeoNew.
 */
#include "Runtime/GI/HLRTManager.h"

#include "Host/GIKit/GeoMemory.h"
#include "Runtime/GI/GIAtlasTextures.h"
#include "Runtime/GI/GIRuntimeTextures.h"

AtlasedSystem::~AtlasedSystem()
{
    if (m_Atlas != nullptr)
        m_Atlas->useCount.fetch_sub(1);
    for (VeltoGPUTexture* texture : {m_Irradiance, m_Directionality})
        if (texture != nullptr)
            texture->Release();
}

bool AtlasedSystem::UpdateOutput()
{
    Enlighten::SolutionSpace* space = GetSolutionSpace();
    if (space == nullptr)
        return false;
    const bool written = space->UpdateOutput();
    // Without new output the atlas flags stay as they were, so a dirty mark set earlier is kept.
    if (written)
    {
        space->FinishUpdate();
        if (m_Atlas != nullptr)
            for (int32_t output = 0; output < 2; ++output)
            {
                m_Atlas->dirty[output] = true;
                m_Atlas->valid[output] = space->IsOutputValid(output);
            }
    }
    return written;
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    return Enlighten::GeoNew<HLRTManager>("HLRTManager (properties)", properties);
}

void HLRTManager::Release()
{
    // Memory from GeoNew has to go back through the kit's free, so the destructor is run by hand
    // instead of through delete. No member may be touched afterwards.
    this->~HLRTManager();
    GEO_ALIGNED_FREE(this, "HLRTManager this");
}

Enlighten::CpuSystem* HLRTManager::CreateSystem()
{
    return Enlighten::GeoNew<AtlasedSystem>("AtlasedSystem");
}
