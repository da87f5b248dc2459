/*
 * Creates, fills and frees the shared table of light falloff values. Construction sets each entry
 * to 1, FillLightFalloffTable then overwrites all but the last, and Release deletes the table with
 * its final reference.
 */
#include "Runtime/Camera/Light/LightFalloffTable.h"

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Math/LightAttenuation.h"

VeltoInputLightFalloffTable::VeltoInputLightFalloffTable()
{
    m_Values = static_cast<float*>(VELTO_MALLOC_ALIGNED(kMemGI, sizeof(float) * kEntryCount, 4));
    for (int i = 0; i < kEntryCount; ++i)
        m_Values[i] = 1.0f;
}

void VeltoInputLightFalloffTable::ReleaseStorage()
{
    // Makes a second call harmless, as happens when the storage was released before the destructor
    // runs.
    if (m_Values == nullptr)
        return;
    VELTO_FREE(kMemGI, m_Values);
    m_Values = nullptr;
}

VeltoInputLightFalloffTable::~VeltoInputLightFalloffTable()
{
    ReleaseStorage();
}

void VeltoInputLightFalloffTable::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

void FillLightFalloffTable(VeltoInputLightFalloffTable& table)
{
    // Normalised distances of the table's positions; 0, 1 and 15 keep the
    // values the table starts with below.
    static const float kDistances[VeltoInputLightFalloffTable::kEntryCount] = {
        1.0f,        1.0f,        0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f,
        0.25f,       0.21821789f, 0.18898223f, 0.1611646f,  0.13363062f, 0.10482848f, 0.07142857f, 0.0f};
    float* values = table.GetValues();
    if (values == nullptr)
        return;
    values[0] = 0.0f;
    values[1] = 0.0f;
    // The falloff function takes a squared distance: entry 8 has distance 0.25 and passes 0.0625.
    for (int i = 2; i < VeltoInputLightFalloffTable::kEntryCount - 1; ++i)
        values[i] = LightAttenuationFalloff(kDistances[i] * kDistances[i]);
}
