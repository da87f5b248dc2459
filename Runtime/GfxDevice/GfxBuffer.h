#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/LinkedList.h"

// A vertex, index or compute buffer of a device. Back ends derive their own
// buffers from it and link every live one into the device's live-buffer list.
class GfxBuffer : public ListElement
{
public:
    explicit GfxBuffer(const GfxBufferDesc& desc) : m_Desc(desc) {}
    virtual ~GfxBuffer() = default;

    const GfxBufferDesc& GetDesc() const { return m_Desc; }
    uint64_t GetBufferSize() const { return m_Desc.size; }
    // One pointer the threaded client keeps per buffer.
    void* GetClientData() const { return m_ClientData; }
    void SetClientData(void* data) { m_ClientData = data; }

protected:
    GfxBufferDesc m_Desc;
    void* m_ClientData = nullptr;
};
