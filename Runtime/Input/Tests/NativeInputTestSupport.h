#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Input/NativeInputBridge.h"

namespace inputtests
{
// One drained event: its header and its bytes after the header.
struct DrainedEvent
{
    InputEventHeader header = {};
    std::vector<uint8_t> payload;

    // By value: the packed header's time is not aligned.
    double Time() const { return header.time; }

    template <class T> T Read(size_t offsetInEvent) const
    {
        T value{};
        std::memcpy(&value, payload.data() + (offsetInEvent - sizeof(InputEventHeader)), sizeof(T));
        return value;
    }
    uint32_t Format() const { return Read<uint32_t>(20); }
};

inline std::vector<DrainedEvent> Drain(NativeInputBridge& bridge)
{
    std::vector<DrainedEvent> events;
    bridge.DrainEvents(
        [](const InputEventHeader& event, void* userData)
        {
            // An event may be shorter than a header (8 bytes at the least).
            DrainedEvent drained;
            const uint32_t size = event.sizeInBytes;
            std::memcpy(&drained.header, &event, size < sizeof(drained.header) ? size : sizeof(drained.header));
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&event);
            if (size > sizeof(InputEventHeader))
                drained.payload.assign(bytes + sizeof(InputEventHeader), bytes + size);
            static_cast<std::vector<DrainedEvent>*>(userData)->push_back(std::move(drained));
        },
        &events);
    return events;
}

// A complete event of the type and size, its payload bytes numbered.
inline std::vector<uint8_t> MakeEvent(uint32_t type, uint32_t size, int32_t deviceId, double time = 1.0)
{
    std::vector<uint8_t> bytes(size < sizeof(InputEventHeader) ? sizeof(InputEventHeader) : size);
    InputEventHeader header = {};
    header.type = type;
    header.sizeInBytes = static_cast<uint16_t>(size);
    header.deviceId = static_cast<uint16_t>(deviceId);
    header.time = time;
    std::memcpy(bytes.data(), &header, sizeof(header));
    for (size_t i = sizeof(header); i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

inline const InputEventHeader* AsEvent(const std::vector<uint8_t>& bytes)
{
    return reinterpret_cast<const InputEventHeader*>(bytes.data());
}

// A device whose commands and polls are counted.
class RecordingDevice : public NativeInputDeviceCallbacks
{
public:
    explicit RecordingDevice(bool background = false) : m_Background(background) {}
    int64_t DeviceCommand(uint32_t code, void*, uint32_t) override
    {
        lastCode = code;
        ++commands;
        return 1;
    }
    void Update() override { updates.fetch_add(1); }
    bool NeedsBackgroundUpdate() override { return m_Background; }

    uint32_t lastCode = 0;
    int commands = 0;
    std::atomic<int> updates{0};

private:
    bool m_Background;
};
} // namespace inputtests
