#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The four most recently used vertex declarations of one kind of caller, in
// front of the device's own declaration store (GetVertexDeclaration). The
// declarations belong to the device.
class VertexDeclarationMRUCache
{
public:
    static constexpr int kSlotCount = 4;
    static constexpr uint8_t kFreePosition = 255;

    VertexDeclarationMRUCache();

    // The declaration of the layout (all 56 bytes compared); a layout not
    // cached is asked of the device and replaces the least recently used one.
    VertexDeclaration* Get(GfxDevice& device, const VertexChannelsInfo& channels);

private:
    VertexDeclaration* m_Declarations[kSlotCount];
    VertexChannelsInfo m_Keys[kSlotCount];
    uint8_t m_Order[kSlotCount]; // slot numbers, most recently used first
};
