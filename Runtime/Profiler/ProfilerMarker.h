#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Profiler/ProfilerCategory.h"

struct ProfilerMarkerDesc;

enum ProfilerMarkerEventType : uint16_t
{
    kProfilerMarkerEventBegin = 0,
    kProfilerMarkerEventEnd = 1,
    kProfilerMarkerEventSingle = 2,
};

// One piece of data an event carries; the profiler passes it on untouched.
struct ProfilerMarkerData
{
    uint8_t type;
    uint8_t reserved[3];
    uint32_t size;
    const void* ptr;
};

typedef void (*ProfilerMarkerEventCallback)(const ProfilerMarkerDesc* marker, uint16_t eventType, uint16_t eventDataCount,
                                            const ProfilerMarkerData* eventData, void* userData);

// A link of a marker's event chain. The listener that links it owns it and
// keeps it alive until no event can still be walking it.
struct ProfilerMarkerEventRecord
{
    ProfilerMarkerEventCallback callback;
    void* userData;
    ProfilerMarkerEventRecord* next;
};

// A marker's description, handed to marker-created listeners. Markers are
// never destroyed, so a description stays valid for the whole process.
struct ProfilerMarkerDesc
{
    // Head of the event chain: every event of the marker calls the records
    // of this chain. Changed only by ProfilerCore::AddMarkerEventRecord and
    // RemoveMarkerEventRecord.
    mutable std::atomic<ProfilerMarkerEventRecord*> eventChain;
    uint16_t categoryId;
    uint16_t flags;
    const char* name;
};

// Declares a marker, typically at namespace scope so that it is made during
// static initialisation:
//   static const ProfilerMarkerDesc* s_IdleMarker;
//   static ProfilerMarkerInfo s_IdleMarkerInfo(&s_IdleMarker, kProfilerCategoryRendering, "RenderLoopDevice.Idle", 0);
// The constructor creates the marker (copying the name), adds it to the
// profiler's marker table and tells the marker-created listeners; *marker,
// when given, receives it. A category id past the table is logged as an
// error and taken as "Other"; a null name as "".
class ProfilerMarkerInfo
{
public:
    ProfilerMarkerInfo(const ProfilerMarkerDesc** marker, uint16_t categoryId, const char* name, uint16_t flags);
    ProfilerMarkerInfo(const ProfilerMarkerInfo&) = delete;
    ProfilerMarkerInfo& operator=(const ProfilerMarkerInfo&) = delete;

    const ProfilerMarkerDesc* GetMarker() const { return m_Marker; }

private:
    const ProfilerMarkerDesc* m_Marker;
};

// Calls every record of the marker's event chain, under the marker-chain
// lock. Costs one atomic load when nobody listens. A null marker is ignored.
void ProfilerEmitMarkerEvent(const ProfilerMarkerDesc* marker, uint16_t eventType, uint16_t eventDataCount = 0,
                             const ProfilerMarkerData* eventData = nullptr);

inline void ProfilerBeginSample(const ProfilerMarkerDesc* marker)
{
    ProfilerEmitMarkerEvent(marker, kProfilerMarkerEventBegin);
}

inline void ProfilerEndSample(const ProfilerMarkerDesc* marker)
{
    ProfilerEmitMarkerEvent(marker, kProfilerMarkerEventEnd);
}

// Begins a sample of the marker for the lifetime of the scope.
class ProfilerMarkerScope
{
public:
    explicit ProfilerMarkerScope(const ProfilerMarkerDesc* marker) : m_Marker(marker) { ProfilerBeginSample(marker); }
    ~ProfilerMarkerScope() { ProfilerEndSample(m_Marker); }
    ProfilerMarkerScope(const ProfilerMarkerScope&) = delete;
    ProfilerMarkerScope& operator=(const ProfilerMarkerScope&) = delete;

private:
    const ProfilerMarkerDesc* m_Marker;
};
