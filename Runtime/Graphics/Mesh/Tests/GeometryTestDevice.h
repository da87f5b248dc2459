/*
 * Stands in for a GPU so that tests can check the dynamic geometry code from plain memory. Data
 * goes from an opened write through staging into the buffer's bytes when the write ends, and a
 * draw copies out what it would fetch at that moment. Breaches of the write protocol become test
 * failures on the spot, while counters and recorded draws are left public for the test to inspect.
 * A scope object makes a device current with a fresh geometry state and restores the earlier
 * state; the device has to outlive it.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"

// A device whose buffers are memory. A write hands out a staging block
// (filled with 0xCD) and its end commits exactly the bytes it is told from
// there into the buffer, as a device that uploads the written range does.
// Draws keep what the GPU would fetch: the indices and the first float of
// every vertex fetched, in order. Safe to use from several threads.
class GeometryTestDevice : public NullGfxDevice
{
public:
    // What draws read is bytes; what a writer fills is staging, and the two meet only in
    // EndBufferWrite. The write offset is kept here because the end call passes only a byte count.
    struct Buffer : GfxBuffer
    {
        explicit Buffer(const GfxBufferDesc& desc) : GfxBuffer(desc), bytes(static_cast<size_t>(desc.size), 0) {}
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> staging;
        uint64_t writeOffset = 0;
        bool writing = false;
        int orphans = 0;
        // The ranges opened since the storage was last renewed, and how many
        // opened writes overlapped one of them: bytes a draw recorded on
        // this storage may still read.
        std::vector<std::pair<uint64_t, uint64_t>> storageWrites;
        int overwrites = 0;
        // The byte count of each ended write, in order, kept as passed even when it exceeds the
        // opened range.
        std::vector<uint64_t> ends;
    };

    // One entry per range drawn. The buffer pointers are not owned and may outlive their buffers,
    // but indices and vertices are copies, so later writes do not change them.
    struct Draw
    {
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        uint32_t indexStride;
        int streamCount;
        DrawBuffersRange range;
        std::vector<uint32_t> indices;
        std::vector<float> vertices;
    };

    // Counts Prepare calls into the device's scratchPrepares, so the device has to outlive it.
    struct Scratch : GeometryScratch
    {
        explicit Scratch(int* prepares) : prepared(prepares) {}
        void Prepare() override { ++*prepared; }
        int* prepared;
    };

    explicit GeometryTestDevice(GfxDeviceRenderer renderer = kGfxRendererNull) { m_Renderer = renderer; }
    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Buffers are held by pointer so that the addresses handed out stay valid when the list
        // grows or an entry is erased.
        buffers.push_back(std::make_unique<Buffer>(desc));
        ++created;
        return buffers.back().get();
    }

    // Copies as many bytes as the buffer holds, so data must be at least that long. It bypasses
    // staging and is not counted as a write.
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        if (buffer != nullptr && data != nullptr)
            std::memcpy(AsBuffer(buffer).bytes.data(), data, AsBuffer(buffer).bytes.size());
    }

    GfxBuffer* CreateGeometryBuffer(GeometryScratch** outScratch, uint32_t size, uint32_t kind, uint32_t mode) override
    {
        GfxBuffer* buffer = GfxThreadableDevice::CreateGeometryBuffer(outScratch, size, kind, mode);
        if (scratchGeometry && outScratch != nullptr)
        {
            void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Scratch), alignof(Scratch));
            *outScratch = new (memory) Scratch(&scratchPrepares);
        }
        return buffer;
    }

    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override
    {
        if (buffer == nullptr || failWrites)
            return nullptr;
        Buffer& target = AsBuffer(buffer);
        if (size == 0)
            size = target.bytes.size() - offset;
        EXPECT_LE(offset + size, target.bytes.size()) << "a write opened past the buffer";
        EXPECT_FALSE(target.writing) << "a second write opened on one buffer";
        // The expectations above only record a failure and carry on, so an oversized request still
        // has to be turned away here.
        if (offset + size > target.bytes.size())
            return nullptr;
        // Opening a stream buffer at offset 0 stands for getting new storage: earlier draws keep
        // the old one, so the ranges written to it no longer count as conflicts.
        if (offset == 0 && target.GetDesc().usage == kGeometryBufferStreamUsage)
        {
            ++target.orphans;
            target.storageWrites.clear();
        }
        // Ranges are half open: after [0, 48), a write of [48, 96) is fine, while [40, 60)
        // overlaps. One opened write adds at most one, however many ranges it hits.
        for (const std::pair<uint64_t, uint64_t>& written : target.storageWrites)
            if (offset < written.second && written.first < offset + size)
            {
                ++target.overwrites;
                break;
            }
        target.storageWrites.emplace_back(offset, offset + size);
        target.staging.assign(static_cast<size_t>(size), 0xCD);
        target.writeOffset = offset;
        target.writing = true;
        return target.staging.data();
    }

    void EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override
    {
        if (buffer == nullptr)
            return;
        Buffer& target = AsBuffer(buffer);
        EXPECT_TRUE(target.writing) << "a write ended that was not open";
        EXPECT_LE(bytesWritten, target.staging.size()) << "a write ended past the range it opened";
        target.ends.push_back(bytesWritten);
        // Bytes beyond the staging block are committed as 0xCD, and nothing goes past the buffer.
        // With 32 bytes opened at 16 and 40 ended, 16 to 47 come from staging and 48 to 55 become
        // 0xCD, besides the failure reported above.
        const uint64_t end = std::min<uint64_t>(target.writeOffset + bytesWritten, target.bytes.size());
        for (uint64_t i = target.writeOffset; i < end; ++i)
        {
            const uint64_t staged = i - target.writeOffset;
            target.bytes[i] = staged < target.staging.size() ? target.staging[staged] : 0xCD;
        }
        target.writing = false;
    }

    // Scratch storage is the buffer's own memory.
    void* BeginGeometryBufferWrite(GfxBuffer* buffer) override { return buffer != nullptr ? AsBuffer(buffer).bytes.data() : nullptr; }

    // Null, an already deleted buffer and the default stream are not in the list, so each of them
    // ends in the failure at the bottom.
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (size_t i = 0; i < buffers.size(); ++i)
            if (buffers[i].get() == buffer)
            {
                buffers.erase(buffers.begin() + static_cast<std::ptrdiff_t>(i));
                ++deleted;
                return;
            }
        ADD_FAILURE() << "a buffer deleted that this device does not hold";
    }

    // The stream returned is a plain GfxBuffer, not a Buffer, so it must never reach AsBuffer.
    // DrawBuffers casts only stream 0 and the index buffer.
    GfxBuffer* GetDefaultVertexStream(int, uint32_t vertexCount, uint32_t& outStride) override
    {
        defaultStreamVertices = vertexCount;
        outStride = 16;
        return &m_DefaultStream;
    }

    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (int r = 0; r < rangeCount; ++r)
        {
            Draw draw{streams[0].buffer, indexBuffer, indexStride, streamCount, ranges[r], {}, {}};
            const Buffer& vertexBuffer = AsBuffer(streams[0].buffer);
            // Reads the first float of a vertex from stream 0, or records -1 when it lies past the
            // end. With stride 12, base vertex 4 and index 3, vertex 7 is read at byte 84.
            auto fetch = [&](uint64_t vertex)
            {
                const uint64_t at = vertex * streams[0].stride;
                float value = -1.0f;
                if (at + sizeof(float) <= vertexBuffer.bytes.size())
                    std::memcpy(&value, vertexBuffer.bytes.data() + at, sizeof(float));
                draw.vertices.push_back(value);
            };
            if (indexBuffer != nullptr)
            {
                const Buffer& indices = AsBuffer(indexBuffer);
                for (int i = 0; i < ranges[r].indexCount; ++i)
                {
                    // Starts at zero because a 2-byte index fills only half of it; an index past
                    // the end of the buffer is recorded as 0.
                    uint32_t index = 0;
                    const uint64_t at = static_cast<uint64_t>(ranges[r].firstIndexByte) + static_cast<uint64_t>(i) * indexStride;
                    if (at + indexStride <= indices.bytes.size())
                        std::memcpy(&index, indices.bytes.data() + at, indexStride);
                    draw.indices.push_back(index);
                    fetch(static_cast<uint64_t>(ranges[r].baseVertex) + index);
                }
            }
            else
                for (int i = 0; i < ranges[r].vertexCount; ++i)
                    fetch(static_cast<uint64_t>(ranges[r].firstVertex) + static_cast<uint64_t>(i));
            draws.push_back(std::move(draw));
        }
    }

    static Buffer& AsBuffer(GfxBuffer* buffer) { return *static_cast<Buffer*>(buffer); }
    static const Buffer& AsBuffer(const GfxBuffer* buffer) { return *static_cast<const Buffer*>(buffer); }

    std::vector<std::unique_ptr<Buffer>> buffers;
    std::vector<Draw> draws;
    int created = 0;
    int deleted = 0;
    int scratchPrepares = 0;
    uint32_t defaultStreamVertices = 0;
    bool scratchGeometry = false;
    bool failWrites = false;

private:
    // Held while buffers are created, deleted or drawn. BeginBufferWrite and EndBufferWrite do not
    // take it and work on the one buffer they are given.
    std::mutex m_Mutex;
    GfxBuffer m_DefaultStream{GfxBufferDesc{}};
};

// The dynamic geometry of the tests: its seams installed over a fresh start
// (no thread buffers, mode undecided), the device made current, and all of
// it put back when the test ends.
class ScopedDynamicGeometry
{
    Seam<GfxDeviceServices>::ScopedOverride m_GfxDeviceServicesSeam;
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;

public:
    // The services and caps are copied before the body changes them, so the destructor has the
    // earlier values to put back.
    explicit ScopedDynamicGeometry(GfxDevice& device, bool persistentBuffers = false)
        : m_Services(GetGfxDeviceServices()), m_Setup(GetGfxDeviceSetupServices()), m_Caps(new GraphicsCaps(GetGraphicsCaps()))
    {
        CleanupThreadGeometryBuffers();
        GetGraphicsCaps().gles.hasPersistentBuffers = persistentBuffers;
        GetGraphicsCaps().hasNativeQuad = false;
        InstallDynamicGeometry();
        m_HadDevice = HasGfxDevice();
        m_Previous = m_HadDevice ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
    }
    ~ScopedDynamicGeometry()
    {
        // Geometry buffers are destroyed while the test's device is still current, before the
        // previous device, services and caps return, so that they are released on the device that
        // made them.
        DestroyGeometryBuffers();
        CleanupThreadGeometryBuffers();
        SetGfxDevice(m_Previous);
        m_GfxDeviceServicesSeam.Install(m_Services);
        m_GfxDeviceSetupServicesSeam.Install(m_Setup);
        GetGraphicsCaps() = *m_Caps;
    }
    ScopedDynamicGeometry(const ScopedDynamicGeometry&) = delete;
    ScopedDynamicGeometry& operator=(const ScopedDynamicGeometry&) = delete;

private:
    GfxDeviceServices m_Services;
    GfxDeviceSetupServices m_Setup;
    std::unique_ptr<GraphicsCaps> m_Caps;
    GfxDevice* m_Previous = nullptr;
    bool m_HadDevice = false;
};
