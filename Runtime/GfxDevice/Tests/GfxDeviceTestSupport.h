/*
 * Gives device tests two helpers: a scope object that puts global device state back, and a store
 * that gives a recording device working buffers. The store hooks three buffer operations, so a
 * call on the device reaches a static function here, which finds its store through the self
 * pointer.
 */
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

// Restores the device services table and the graphics caps when a test ends.
class ScopedGfxDeviceEnvironment
{
    // Declared first, so it is constructed before the copies below are taken and destroyed after
    // them.
    Seam<GfxDeviceServices>::ScopedOverride m_GfxDeviceServicesSeam;

public:
    // Copies both globals by value, so whatever a test changes later leaves the saved state
    // untouched.
    ScopedGfxDeviceEnvironment() : m_Services(GetGfxDeviceServices()), m_Caps(new GraphicsCaps(GetGraphicsCaps())) {}
    ~ScopedGfxDeviceEnvironment()
    {
        m_GfxDeviceServicesSeam.Install(m_Services);
        GetGraphicsCaps() = *m_Caps;
    }
    // A copy would write the saved state back a second time, at the end of its own lifetime.
    ScopedGfxDeviceEnvironment(const ScopedGfxDeviceEnvironment&) = delete;
    ScopedGfxDeviceEnvironment& operator=(const ScopedGfxDeviceEnvironment&) = delete;

private:
    GfxDeviceServices m_Services;
    std::unique_ptr<GraphicsCaps> m_Caps;
};

// Buffers for a recording device: CreateBuffer makes real buffer objects,
// UpdateBuffer keeps the bytes it was given (none without data),
// DeleteBuffer destroys them.
class TestBufferStore
{
public:
    // One entry for each UpdateBuffer call, in call order. The buffer pointer does not own its
    // object and dangles once DeleteBuffer has run, so compare it but do not read through it then.
    struct Upload
    {
        const GfxBuffer* buffer;
        std::vector<uint8_t> bytes;
    };

    // The device is handed the address of this store, so the store must not move and must outlive
    // the last hooked call.
    explicit TestBufferStore(RecordingGfxDevice& device)
    {
        device.SetHook(kGfxOpCreateBuffer, &Create, this);
        device.SetHook(kGfxOpUpdateBuffer, &Update, this);
        device.SetHook(kGfxOpDeleteBuffer, &Delete, this);
    }

    std::vector<std::unique_ptr<GfxBuffer>> live;
    std::vector<Upload> uploads;
    int deleted = 0;

private:
    static void Create(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        TestBufferStore& store = *static_cast<TestBufferStore*>(self);
        store.live.push_back(std::make_unique<GfxBuffer>(call.Get<const GfxBufferDesc&>(0)));
        GfxBuffer* buffer = store.live.back().get();
        // The result is untyped memory for the return value, so the pointer itself is copied
        // there, not the buffer. That address stays valid when the vector grows, because each
        // buffer has its own heap allocation.
        std::memcpy(result, &buffer, sizeof(buffer));
    }

    // Copies GetBufferSize() bytes, so a non-null data pointer must have that many readable,
    // however small the change.
    static void Update(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        TestBufferStore& store = *static_cast<TestBufferStore*>(self);
        const GfxBuffer* buffer = call.Get<GfxBuffer*>(0);
        const uint8_t* data = static_cast<const uint8_t*>(call.Get<const void*>(1));
        // Without data (or a buffer) the upload keeps no bytes.
        if (data == nullptr || buffer == nullptr)
            store.uploads.push_back(Upload{buffer, {}});
        else
            store.uploads.push_back(Upload{buffer, std::vector<uint8_t>(data, data + buffer->GetBufferSize())});
    }

    // Looks the buffer up by address. A pointer that is not in the store removes nothing and
    // leaves the deleted count alone.
    static void Delete(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        TestBufferStore& store = *static_cast<TestBufferStore*>(self);
        GfxBuffer* buffer = call.Get<GfxBuffer*>(0);
        for (size_t i = 0; i < store.live.size(); ++i)
        {
            if (store.live[i].get() == buffer)
            {
                store.live.erase(store.live.begin() + static_cast<std::ptrdiff_t>(i));
                ++store.deleted;
                return;
            }
        }
    }
};
