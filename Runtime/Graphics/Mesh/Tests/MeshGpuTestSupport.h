/*
 * Gives mesh upload tests a device whose buffer calls are answered with real objects and logged as
 * text. Hooks on the recording device route the calls to static handlers, which recover the
 * journal from the pointer stored with the hook and update its shared lines, names and bytes. The
 * fixture attaches the journal before the device becomes current, and takes the meshes down while
 * both are still in place.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Utilities/StringFormat.h"

// The buffer work a recording device sees, as one journal line a call:
// "create b1 size=48 target=0x1 stride=12 id=0", "update b1 ref" (or "copy"),
// "name b1 Quad", "delete b1", "id 100", "free 100", "release shared".
// Buffers are real objects numbered in creation order; their bytes are kept.
class MeshGpuJournal
{
public:
    // The device keeps a plain pointer to the journal, so the journal must stay at its address for
    // as long as the device can make calls.
    void Attach(RecordingGfxDevice& device)
    {
        device.SetHook(kGfxOpCreateBuffer, &Create, this);
        device.SetHook(kGfxOpUpdateBuffer, &Update, this);
        device.SetHook(kGfxOpDeleteBuffer, &Delete, this);
        device.SetHook(kGfxOpSetBufferName, &Name, this);
        device.SetHook(kGfxOpNextComputeBufferID, &NextID, this);
        device.SetHook(kGfxOpFreeComputeBufferID, &FreeID, this);
        device.SetHook(kGfxOpReleaseSharedMeshData, &ReleaseShared, this);
    }

    // An entry outlives its buffer, and Create overwrites it when an address is reused. The name
    // belongs to the latest buffer at that address, so store the name itself to tell an old buffer
    // from a new one.
    std::string NameOf(const GfxBuffer* buffer) const
    {
        auto found = names.find(buffer);
        return found == names.end() ? std::string("?") : found->second;
    }
    // Looking up a buffer that got no update adds an empty entry, which is why this is not const.
    const std::vector<uint8_t>& BytesOf(const GfxBuffer* buffer) { return bytes[buffer]; }
    // Rounds down to whole values, so 12 bytes give six uint16_t. T must be trivially copyable,
    // since raw bytes are copied into it.
    template <class T> std::vector<T> ValuesOf(const GfxBuffer* buffer)
    {
        const std::vector<uint8_t>& raw = bytes[buffer];
        std::vector<T> values(raw.size() / sizeof(T));
        std::memcpy(values.data(), raw.data(), values.size() * sizeof(T));
        return values;
    }
    bool IsLive(const GfxBuffer* buffer) const
    {
        for (const std::unique_ptr<GfxBuffer>& live : buffers)
            if (live.get() == buffer)
                return true;
        return false;
    }
    // Swapping empties the log, so a second call returns just what was logged after the first.
    // Tests also call it to drop the lines of their set-up.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

    std::vector<std::string> lines;
    std::vector<std::unique_ptr<GfxBuffer>> buffers;
    std::map<const GfxBuffer*, std::string> names;
    std::map<const GfxBuffer*, std::vector<uint8_t>> bytes;
    int created = 0;
    uint32_t nextID = 100;

private:
    static MeshGpuJournal& Self(void* self) { return *static_cast<MeshGpuJournal*>(self); }

    // The buffer is owned through a pointer, so its address stays valid as the vector grows. The
    // counter is raised before use, which makes the first buffer b1.
    static void Create(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        MeshGpuJournal& journal = Self(self);
        const GfxBufferDesc& desc = call.Get<const GfxBufferDesc&>(0);
        journal.buffers.push_back(std::make_unique<GfxBuffer>(desc));
        GfxBuffer* buffer = journal.buffers.back().get();
        const std::string name = std::string("b").append(std::to_string(++journal.created));
        journal.names[buffer] = name;
        journal.lines.push_back(Format("create %s size=%u target=0x%x stride=%u id=%u", name.c_str(), static_cast<unsigned>(desc.size),
                                       desc.target, desc.stride, desc.computeBufferID.m_ID)
                                    .c_str());
        std::memcpy(result, &buffer, sizeof(buffer));
    }
    static void Update(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        MeshGpuJournal& journal = Self(self);
        const GfxBuffer* buffer = call.Get<GfxBuffer*>(0);
        const uint8_t* data = static_cast<const uint8_t*>(call.Get<const void*>(1));
        // Copies the buffer's full size at once, so the source must hold that many bytes but may
        // be freed after the call.
        journal.bytes[buffer].assign(data, data + buffer->GetBufferSize());
        journal.lines.push_back("update " + journal.NameOf(buffer) + (call.Get<uint32_t>(2) != 0 ? " ref" : " copy"));
    }
    static void Delete(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        MeshGpuJournal& journal = Self(self);
        GfxBuffer* buffer = call.Get<GfxBuffer*>(0);
        // Logged before the erase, which destroys the buffer. A pointer that is not in the list is
        // logged and otherwise ignored.
        journal.lines.push_back("delete " + journal.NameOf(buffer));
        for (size_t i = 0; i < journal.buffers.size(); ++i)
            if (journal.buffers[i].get() == buffer)
            {
                journal.buffers.erase(journal.buffers.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    static void Name(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        MeshGpuJournal& journal = Self(self);
        journal.lines.push_back("name " + journal.NameOf(call.Get<GfxBuffer*>(0)) + " " + call.Get<const char*>(1));
    }
    static void NextID(void* self, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
    {
        MeshGpuJournal& journal = Self(self);
        const ComputeBufferID id(journal.nextID++);
        journal.lines.push_back("id " + std::to_string(id.m_ID));
        std::memcpy(result, &id, sizeof(id));
    }
    static void FreeID(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        Self(self).lines.push_back("free " + std::to_string(call.Get<ComputeBufferID>(0).m_ID));
    }
    // Stands in for the device: drops the reference through the installed
    // service, as a device does once it has consumed the data.
    static void ReleaseShared(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        Self(self).lines.push_back("release shared");
        if (GetGfxDeviceServices().releaseSharedMeshData != nullptr)
            GetGfxDeviceServices().releaseSharedMeshData(call.Get<SharedMeshData*>(0));
    }
};

// Meshes on a recording device with the upload installed; the meshes are
// destroyed (and their buffers released) while the device is still there.
class MeshGpuTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        journal.Attach(device);
        SetGfxDevice(&device);
        InstallMeshGpuUpload();
    }
    void TearDown() override
    {
        // The base tear-down goes first because destroying the meshes sends delete calls, which
        // need the device to be current.
        MeshTest::TearDown();
        UninstallMeshGpuUpload();
        SetGfxDevice(nullptr);
    }

    // Declared before the device so that it is destroyed after it, as the device's hooks point
    // here.
    MeshGpuJournal journal;
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
};
