#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class DataProducer;

// The folder of the service's containers, one directory each.
inline constexpr const char* kArchivedEventsFolderName = "ArchivedEvents";

// The events of one container with the session header and group marker
// copies they were stored with.
struct EventBlock
{
    core::string sessionHeader;
    core::string group;
    dynamic_array<core::string> events;
    dynamic_array<uint32_t> flags;
    uint32_t flaggedCount = 0;

    void Clear();
};

// Event flags set by the analytics object on each event.
enum EventContainerFlags : uint32_t
{
    kEventFlagDispatchAfter = 1u << 0, // hand the container to the dispatcher after this event
    kEventFlagSaveAfter = 1u << 1,     // save the container to disk after this event
    kEventFlagAcceptStopped = 1u << 2, // the queue takes the event even when it is not running
};

// A run of analytics events of one session that are sent together, mirrored
// on disk as one directory "<id>.<session hash>" in the archive folder
// ("ArchivedEvents"). The directory holds small text files: "s" the session
// header, "g" the group marker, "p" the dispatched position, "c" the event
// count, "e" the event lines and "d", the empty mark of a delivered or
// unusable container. Within one directory every file only grows, so a file
// is rewritten from its first byte without truncation.
//
// "e" holds one line per entry, each ended by a line feed: "(s)|" + header,
// "(g)|" + marker (each when not empty), then the events, "(flags)" + text
// when their flags are not 0. Reading stops at the last complete line, so a
// line cut by a killed process is dropped.
class EventContainer
{
public:
    using Clock = uint64_t (*)();

    EventContainer() = default;
    EventContainer(const char* rootFolder, DataProducer* owner);
    EventContainer(const EventContainer&) = delete;
    EventContainer& operator=(const EventContainer&) = delete;

    void Clear();
    void SetSessionHeader(const char* header);
    void SetGroup(const char* group);
    void AddEvent(const char* text, uint32_t flags);
    bool Save();
    // Into this container, cleared first; the buffer serves the reads of "e".
    bool Load(const char* name, char* readBuffer, size_t readBufferSize);
    bool SavePosition();

    static bool MarkDispatched(const char* rootFolder, const char* name);
    static bool IsDispatched(const char* rootFolder, const char* name);
    static bool Delete(const char* rootFolder, const char* name);

    // The id of a name: "<seconds × 100,000 + counter>.<hash>".
    static uint64_t IdOfName(const char* name);
    static uint32_t CreationSecondsOfName(const char* name) { return static_cast<uint32_t>(IdOfName(name) / 100000u); }
    static uint32_t CounterOfName(const char* name) { return static_cast<uint32_t>(IdOfName(name) % 100000u); }
    static core::string MakeName(uint64_t id, uint32_t sessionHash);
    static uint64_t MakeId(uint32_t seconds, uint16_t counter) { return uint64_t(seconds) * 100000u + counter; }
    // The process-wide counter's next value (it starts at 0 with the process).
    static uint16_t PeekProcessCounter();

    // The analytics clock, milliseconds since the Unix epoch (the system
    // clock until the owner sets its own).
    void SetClock(Clock clock) { m_Clock = clock; }

    const core::string& GetSessionHeader() const { return !m_SessionHeader.empty() ? m_SessionHeader : m_Block.sessionHeader; }
    const core::string& GetGroup() const { return !m_Group.empty() ? m_Group : m_Block.group; }
    uint32_t GetSessionHash() const;
    const core::string& GetName() const { return m_Name; }
    const core::string& GetRootFolder() const { return m_RootFolder; }
    void SetRootFolder(const char* folder) { m_RootFolder.assign(folder != nullptr ? folder : ""); }
    DataProducer* GetOwner() const { return m_Owner; }
    const EventBlock& GetBlock() const { return m_Block; }
    size_t GetEventCount() const { return m_Block.events.size(); }
    uint64_t GetId() const { return m_Id; }
    uint32_t GetCreationSeconds() const { return m_CreationSeconds; }
    uint16_t GetCounter() const { return m_Counter; }
    uint32_t GetDispatchedPosition() const { return m_DispatchedPosition; }
    void SetDispatchedPosition(uint32_t position) { m_DispatchedPosition = position; }
    bool IsDirty() const { return m_Dirty != 0; }
    bool IsSessionDirty() const { return m_SessionDirty != 0; }
    bool IsInUse() const { return m_InUse != 0; }
    void SetInUse(bool inUse) { m_InUse = inUse ? 1 : 0; }
    bool IsKept() const { return m_Keep != 0; }
    void SetKept(bool keep) { m_Keep = keep ? 1 : 0; }

private:
    void AssignId();
    core::string FilePath(const char* file) const;
    void ParseLine(const char* line, size_t length);
    bool ReadEvents(const core::string& path, char* buffer, size_t bufferSize);

    core::string m_RootFolder;
    core::string m_Name;
    DataProducer* m_Owner = nullptr;
    core::string m_Group;
    core::string m_SessionHeader;
    EventBlock m_Block;
    uint8_t m_InUse = 0;
    uint8_t m_Dirty = 0;
    uint8_t m_SessionDirty = 0;
    uint8_t m_Keep = 0;
    uint64_t m_Id = 0;
    uint32_t m_CreationSeconds = 0;
    uint16_t m_Counter = 0;
    uint32_t m_DispatchedPosition = 0;
    Clock m_Clock = nullptr;
};
