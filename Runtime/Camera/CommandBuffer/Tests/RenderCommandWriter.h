#pragma once

#include <cstring>
#include <initializer_list>

#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"

// Appends commands to a buffer's stream in the executor's format: each id at
// the next 4-byte offset, its arguments at id + 4 or at the next 8-byte
// offset, the given argument bytes zero-padded to the command's size.
class RenderCommandWriter
{
public:
    explicit RenderCommandWriter(RenderingCommandBuffer& buffer) : m_Stream(buffer.stream) {}

    // The command with its arguments written at their offsets (the rest 0).
    uint8_t* Begin(int32_t id, size_t argumentBytes)
    {
        Pad(4);
        Append(&id, sizeof(id));
        const int32_t alignment = id >= 0 && id < kRenderCommandCount ? GetRenderCommandLayout(id).alignment : 4;
        Pad(static_cast<size_t>(alignment));
        const size_t start = m_Stream.size();
        m_Stream.resize_initialized(start + argumentBytes);
        std::memset(m_Stream.data() + start, 0, argumentBytes);
        return m_Stream.data() + start;
    }
    uint8_t* Begin(int32_t id) { return Begin(id, GetRenderCommandLayout(id).fixedBytes); }
    template <class T> static void Put(uint8_t* arguments, size_t offset, const T& value) { std::memcpy(arguments + offset, &value, sizeof(T)); }

    // The command with zero arguments (an unknown id: none at all).
    void Id(int32_t id) { Begin(id, id >= 0 && id < kRenderCommandCount ? GetRenderCommandLayout(id).fixedBytes : 0); }
    void SetGlobalFloat(int32_t nameID, float value)
    {
        uint8_t* a = Begin(kRenderCommandSetGlobalFloat);
        Put(a, 0, nameID);
        Put(a, 4, value);
    }
    void SetGlobalDepthBias(float bias, float slope)
    {
        uint8_t* a = Begin(kRenderCommandSetGlobalDepthBias);
        Put(a, 0, bias);
        Put(a, 4, slope);
    }
    void SetShaderKeyword(int32_t index, bool enable)
    {
        uint8_t* a = Begin(kRenderCommandSetShaderKeyword);
        Put(a, 0, index);
        a[4] = enable ? 1 : 0;
    }
    void GetTemporaryRT(int32_t nameID, int32_t width, int32_t height)
    {
        uint8_t* a = Begin(kRenderCommandGetTemporaryRT);
        Put(a, 0, nameID);
        RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        std::memcpy(a + 4, &desc, sizeof(desc));
    }
    // The temporary of that name bound to the slot.
    void SetRandomWriteTarget(int32_t slot, int32_t nameID)
    {
        uint8_t* a = Begin(kRenderCommandSetRandomWriteTarget);
        Put(a, 0, slot);
        Put(a, 4, int32_t{-1});
        Put(a, 8, int32_t{0x7FFF});
        Put(a, 12, nameID);
    }
    void ReleaseTemporaryRT(int32_t nameID) { Put(Begin(kRenderCommandReleaseTemporaryRT), 0, nameID); }
    void SetGlobalFloatArray(int32_t nameID, std::initializer_list<float> values)
    {
        uint8_t* a = Begin(kRenderCommandSetGlobalFloatArray, 8 + 4 * values.size());
        Put(a, 0, nameID);
        Put(a, 4, static_cast<int32_t>(values.size()));
        size_t offset = 8;
        for (float value : values)
        {
            Put(a, offset, value);
            offset += 4;
        }
    }

private:
    void Pad(size_t alignment)
    {
        while (m_Stream.size() % alignment != 0)
            m_Stream.push_back(0);
    }
    void Append(const void* bytes, size_t count)
    {
        const size_t start = m_Stream.size();
        m_Stream.resize_initialized(start + count);
        std::memcpy(m_Stream.data() + start, bytes, count);
    }

    dynamic_array<uint8_t>& m_Stream;
};
